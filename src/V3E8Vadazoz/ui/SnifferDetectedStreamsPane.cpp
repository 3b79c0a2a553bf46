/*
 * Keeps the view's expanded state and the root view's flag equal in both directions. Each
 * direction first compares the two and writes only on a difference, so a change is not sent back
 * and forth.
 */
#include "V3E8Vadazoz/ui/SnifferDetectedStreamsPane.h"

#include <utility>

// The view refers to empty_ from its construction on, so empty_ must stay declared before view_.
SnifferDetectedStreamsPane::SnifferDetectedStreamsPane(SnifferWindowController& controller,
                                                       SnifferStreamsExpansion& expansion,
                                                       SnifferWindowPort::OpenStream onOpenStream)
    : empty_(controller.services().scheduler),
      view_(empty_,
            {controller.services().downloads, controller.services().localM3UStore, controller.services().fileChooser,
             nullptr, controller.modalGuard(), controller.services().notifications, controller.services().scheduler},
            std::move(onOpenStream)) {
  // Applied before the view's signal is connected, so taking over the flag's value writes nothing
  // back to it.
  view_.setExpanded(expansion.isExpanded.get());
  fromView_ = view_.signalExpandedChanged().connect([&expansion](bool expanded) {
    if (expansion.isExpanded.get() != expanded) expansion.isExpanded.set(expanded);
  });
  fromExpansion_ = expansion.isExpanded.bind([this](bool expanded) {
    if (view_.isExpanded() != expanded) view_.setExpanded(expanded);
  });
}

// The maker holds the controller by reference; the controller must outlive it and the panes it
// makes.
MakeSnifferStreamsPane SnifferDetectedStreamsPane::maker(SnifferWindowController& controller) {
  return [&controller](SnifferStreamsExpansion& expansion, SnifferWindowPort::OpenStream onOpenStream) {
    return std::make_unique<SnifferDetectedStreamsPane>(controller, expansion, std::move(onOpenStream));
  };
}
