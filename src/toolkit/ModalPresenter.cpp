/*
 * Keeps at most one modal up: refresh() withdraws and shows, and a shown modal's callback leads
 * through didClose() back to refresh() for the next.
 */
#include "toolkit/ModalPresenter.h"

#include <utility>

ModalPresenter::~ModalPresenter() {
  lifetime_.end();
  if (shown_ && modals_[*shown_].withdraw) modals_[*shown_].withdraw();
}

void ModalPresenter::add(Modal modal) { modals_.push_back(std::move(modal)); }

void ModalPresenter::watch(ObservableObject& object) {
  connections_.emplace_back(object.signalObjectDidChange().connect([this] { refresh(); }));
}

void ModalPresenter::refresh() {
  // A modal's show or withdraw may change watched values; the outer call
  // finishes the look.
  if (refreshing_) return;
  refreshing_ = true;
  if (shown_ && !modals_[*shown_].isWanted()) {
    // Emptied before withdraw runs, so a callback made from inside it fails didClose's index
    // check.
    const std::size_t index = *std::exchange(shown_, std::nullopt);
    if (modals_[index].withdraw) modals_[index].withdraw();
  }
  // If show closes its modal at once, shown_ is empty again and the loop moves on to the next
  // index.
  for (std::size_t index = 0; !shown_ && index < modals_.size(); ++index) {
    if (!modals_[index].isWanted()) continue;
    shown_ = index;
    // Shown twice, a modal gets say 1, then 2; a callback still carrying 1 is ignored.
    const std::uint64_t showing = ++showings_;
    modals_[index].show([this, index, showing, token = lifetime_.token()] {
      if (token) didClose(index, showing);
    });
  }
  refreshing_ = false;
}

void ModalPresenter::didClose(std::size_t index, std::uint64_t showing) {
  if (shown_ != index || showing != showings_) return;
  shown_.reset();
  refresh();
}
