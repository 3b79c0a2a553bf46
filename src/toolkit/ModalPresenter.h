#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Published.h"
#include "platform/ScopedConnection.h"

// Shows the main window's modals one at a time. Each modal is wanted while a
// value of the window's state is set (a recording error, a saved recording,
// a sheet's flag); the presenter shows the first wanted one, in the order
// the modals were added, whenever none is up, and the next one once it
// closes. A modal whose value is cleared while it is up is taken down.
//
// It holds no widget: a modal is a pair of functions, so the order is the
// same on screen and in a test. Main thread only; the watched objects must
// outlive the presenter.
class ModalPresenter {
public:
  struct Modal {
    std::function<bool()> isWanted;
    // Puts the modal up. However it is dismissed, it clears its own value
    // and then calls `closed`, once.
    std::function<void(std::function<void()> closed)> show;
    // Takes the modal down without its actions, because its value was
    // cleared elsewhere; `closed` is not called afterwards.
    std::function<void()> withdraw;
  };

  ModalPresenter() = default;
  ModalPresenter(const ModalPresenter&) = delete;
  ModalPresenter& operator=(const ModalPresenter&) = delete;
  ~ModalPresenter();

  // After the modals added before it.
  void add(Modal modal);
  // Looks again after every coalesced change of `object`.
  void watch(ObservableObject& object);
  // Takes down what is no longer wanted and puts up the first wanted modal
  // when none is up.
  void refresh();

  // The index of the modal that is up, in the order of add().
  std::optional<std::size_t> shownModal() const { return shown_; }

private:
  void didClose(std::size_t index, std::uint64_t showing);

  std::vector<Modal> modals_;
  std::optional<std::size_t> shown_;
  // Counts every showing, so a late `closed` of an earlier one is ignored.
  std::uint64_t showings_ = 0;
  bool refreshing_ = false;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
