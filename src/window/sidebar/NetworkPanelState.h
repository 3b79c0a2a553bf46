#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "playback/PlayerModel.h"
#include "window/Transition.h"

// The Network panel's own state: the address field and its automatic open,
// the name field, and the address field's keyboard focus. Its published
// values belong to `owner`, so their changes coalesce with the rest of the
// window's; its reactions run at once, inside the change that sets them.
//
// Main thread only. The model and the scheduler must outlive it.
class NetworkPanelState final {
public:
  struct Services {
    PlayerModel& model;
    Scheduler& scheduler;
  };

  // How long after the panel comes up its address field takes the focus.
  static constexpr Scheduler::Duration addressFocusDelay{180};
  // How long a typed http or https address waits, unchanged, before it opens
  // by itself.
  static constexpr Scheduler::Duration automaticOpenDelay{450};
  // The pace of the name field's coming and going.
  static constexpr Transition movieNameTransition{std::chrono::milliseconds(160)};

  NetworkPanelState(ObservableObject& owner, Services services);
  NetworkPanelState(const NetworkPanelState&) = delete;
  NetworkPanelState& operator=(const NetworkPanelState&) = delete;

  Published<std::string> address;
  Published<bool> showMovieName;
  Published<std::string> movieName;
  Published<bool> movieNameToggleHovered;
  // The address field has the keyboard focus.
  Published<bool> isStreamAddressFocused;

  // The address field's text as the user left it. Line breaks and white
  // space at the ends are taken out at once, the cleaned text set back, and
  // only that text goes on: an emptied field makes the model forget the last
  // remote source, and an http or https address opens by itself
  // automaticOpenDelay after the last change, if it still normalises the same
  // then. A view shows `address` as it is after the call, not the value a
  // change carried: a change may set it again.
  void editAddress(const std::string& text) { address.set(text); }
  // Return in the address field, or the Play button: opens the field's text
  // now, as typed, with the name, and drops the pending automatic open.
  void openStream();
  void cancelAutomaticOpen();
  // The "Name" toggle shows or hides the name field; the name is kept.
  void toggleMovieName() { showMovieName.set(!showMovieName.get()); }
  void hoverMovieNameToggle(bool hovered) { movieNameToggleHovered.set(hovered); }
  // The name field's text changed, or Return was pressed in it: a live
  // stream is retitled at once.
  void editMovieName(const std::string& text) { movieName.set(text); }
  void submitMovieName();
  // The address field gained or lost the keyboard focus by the user's hand
  // (a click, Tab, another window).
  void addressFocusChangedByUser(bool focused) { isStreamAddressFocused.set(focused); }
  // Focuses the address field addressFocusDelay from now if `stillWanted`
  // says so then. Not kept and never cancelled: the check sees what changed
  // meanwhile.
  void focusAddressLater(std::function<bool()> stillWanted);

private:
  void handleAddressChange(const std::string& text);
  void scheduleAutomaticOpen(const std::string& text);

  PlayerModel& model_;
  Scheduler& scheduler_;
  Scheduler::Job autoOpenTask_;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
