#include "window/sidebar/NetworkPanelState.h"

#include "window/sidebar/StreamAddressText.h"

NetworkPanelState::NetworkPanelState(ObservableObject& owner, Services services)
    : address(owner, {}),
      showMovieName(owner, false),
      movieName(owner, {}),
      movieNameToggleHovered(owner, false),
      isStreamAddressFocused(owner, false),
      model_(services.model),
      scheduler_(services.scheduler) {
  connections_.emplace_back(address.signalChanged().connect(
      [this](const std::string&, const std::string& text) { handleAddressChange(text); }));
  connections_.emplace_back(movieName.signalChanged().connect([this](const std::string&, const std::string& text) {
    // Only the name field retitles, and it is there only while shown.
    if (showMovieName.get()) model_.updateStreamTitle(text);
  }));
}

void NetworkPanelState::handleAddressChange(const std::string& text) {
  const std::string cleaned = StreamAddressText::cleaned(text);
  // The cleaned text comes back through this reaction; nothing else happens
  // for the text as it was.
  if (cleaned != text) {
    address.set(cleaned);
    return;
  }
  if (cleaned.empty()) model_.discardLastRemoteSource();
  scheduleAutomaticOpen(cleaned);
}

void NetworkPanelState::scheduleAutomaticOpen(const std::string& text) {
  // Any change drops the pending open, also one to text that opens nothing.
  autoOpenTask_.cancel();
  const std::string normalized = PlayerModel::normalizedRemoteAddress(text);
  if (!PlayerModel::remoteURL(normalized)) return;
  autoOpenTask_ = scheduler_.schedule(automaticOpenDelay, [this, normalized, token = lifetime_.token()] {
    if (!token) return;
    // A later change that normalises the same re-armed this job; one that
    // does not would have cancelled it. This catches what slips past both.
    if (PlayerModel::normalizedRemoteAddress(address.get()) != normalized) return;
    model_.openRemote(normalized, movieName.get());
  });
}

void NetworkPanelState::openStream() {
  autoOpenTask_.cancel();
  // As typed: the model normalises it and says what it makes of it.
  model_.openRemote(address.get(), movieName.get());
}

void NetworkPanelState::cancelAutomaticOpen() {
  autoOpenTask_.cancel();
  autoOpenTask_ = {};
}

void NetworkPanelState::submitMovieName() { model_.updateStreamTitle(movieName.get()); }

void NetworkPanelState::focusAddressLater(std::function<bool()> stillWanted) {
  scheduler_
      .schedule(addressFocusDelay,
                [this, stillWanted = std::move(stillWanted), token = lifetime_.token()] {
                  if (!token) return;
                  if (stillWanted()) isStreamAddressFocused.set(true);
                })
      .detach();
}
