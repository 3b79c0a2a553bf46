#pragma once

#include "toolkit/PositionListModel.h"

// The channel lists' rows are positions of a filter result.
using ChannelPositionModel = PositionListModel;
