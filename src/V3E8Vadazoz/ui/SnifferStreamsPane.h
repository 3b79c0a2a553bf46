#pragma once

#include <functional>
#include <memory>

#include <gtkmm/widget.h>

#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "V3E8Vadazoz/ui/SnifferWindowPort.h"
#include "platform/Published.h"

// Whether the detected-streams pane is expanded: the pane flips it, the
// finder's root view sizes the split by it. Main thread only.
class SnifferStreamsExpansion final : public ObservableObject {
public:
  Published<bool> isExpanded{*this, true};
};

// The pane under the finder's web area that lists the selected tab's
// detected streams. The root view makes one for its life and hands it the
// selected tab's monitor again at each tab change. Main thread only.
class SnifferStreamsPane {
public:
  virtual ~SnifferStreamsPane() = default;

  // The pane's widget; it lives as long as this object, which frees it.
  virtual Gtk::Widget& widget() = 0;
  // Shows `monitor`'s streams; nothing of the previous one stays bound. The
  // monitor outlives the pane or the next call.
  virtual void setMonitor(SnifferNetworkMonitor& monitor) = 0;
};

// Makes the pane around the root view's expanded flag (which outlives the
// pane) and the panel's stream handler.
using MakeSnifferStreamsPane = std::function<std::unique_ptr<SnifferStreamsPane>(
    SnifferStreamsExpansion& expansion, SnifferWindowPort::OpenStream onOpenStream)>;
