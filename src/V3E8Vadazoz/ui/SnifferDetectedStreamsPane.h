#pragma once

#include <memory>

#include "V3E8Vadazoz/ui/SnifferDetectedStreamsView.h"
#include "V3E8Vadazoz/ui/SnifferStreamsPane.h"
#include "V3E8Vadazoz/ui/SnifferWindowController.h"
#include "platform/ScopedConnection.h"

// The detected-streams view in the finder's pane slot, its collapse pair
// kept in step with the root view's expanded flag. Until the first tab's
// monitor comes it shows an empty one of its own. Main thread only.
class SnifferDetectedStreamsPane final : public SnifferStreamsPane {
public:
  SnifferDetectedStreamsPane(SnifferWindowController& controller, SnifferStreamsExpansion& expansion,
                             SnifferWindowPort::OpenStream onOpenStream);

  // The pane of the panel `controller` holds, for SnifferView::panelContent.
  static MakeSnifferStreamsPane maker(SnifferWindowController& controller);

  Gtk::Widget& widget() override { return view_; }
  void setMonitor(SnifferNetworkMonitor& monitor) override { view_.setMonitor(monitor); }
  SnifferDetectedStreamsView& view() { return view_; }

private:
  SnifferNetworkMonitor empty_;
  SnifferDetectedStreamsView view_;
  ScopedConnection fromView_;
  ScopedConnection fromExpansion_;
};
