#pragma once

#include "toolkit/PlayerPicture.h"

// One picture of the capture area as the renderer or the player's
// framebuffer gave it, at the area's own pixel size (the writer scales it to
// the output size).
using CapturedVideoFrame = PlayerPicture;
