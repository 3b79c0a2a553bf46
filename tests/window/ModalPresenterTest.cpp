/*
 * Checks that a ModalPresenter shows one modal at a time, in the order the modals were added, and
 * takes one down when its value is cleared elsewhere. The fixture registers six modals, each
 * wanted while a value of the recorder or the window state is set. Showing one logs a line and
 * stores the callback that reports it closed; withdrawing one logs and drops that callback. Tests
 * set values, call run() and compare the log, with dismiss() standing for the user.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "window/MainWindowStateFixture.h"
#include "toolkit/ModalPresenter.h"

namespace {

// The window's modals in the root view's order, each shown as a line in a
// log and closed by the test as its user would.
class ModalPresenterTest : public MainWindowStateFixture {
protected:
  ModalPresenterTest() {
    addModal("error", [this] { return recorder.errorMessage->has_value(); },
             [this] { recorder.errorMessage.set(std::nullopt); });
    addModal("saved", [this] { return recorder.lastSavedURL->has_value(); },
             [this] { recorder.lastSavedURL.set(std::nullopt); });
    addModal("add", [this] { return *state.isAddingNewLocalEntry; },
             [this] { state.isAddingNewLocalEntry.set(false); });
    addModal("edit", [this] { return state.editingLocalEntry->has_value(); },
             [this] { state.editingLocalEntry.set(std::nullopt); });
    addModal("clear", [this] { return *state.confirmingLocalClear; },
             [this] { state.confirmingLocalClear.set(false); });
    addModal("delete", [this] { return state.deletingLocalEntry->has_value(); },
             [this] { state.deletingLocalEntry.set(std::nullopt); });
    presenter.watch(recorder);
    presenter.watch(state);
  }

  // The presenter gets the predicate and the show and withdraw callbacks; `clear` stays with the
  // test, for dismiss(). The lambdas copy `name`, as they outlive this call.
  void addModal(const std::string& name, std::function<bool()> isWanted, std::function<void()> clear) {
    presenter.add(ModalPresenter::Modal{
        std::move(isWanted),
        [this, name](std::function<void()> closed) {
          log.push_back("show " + name);
          closers[name] = std::move(closed);
        },
        [this, name] {
          log.push_back("withdraw " + name);
          closers.erase(name);
        }});
    clearers[name] = std::move(clear);
  }

  // The user dismisses the modal `name`: it clears its value, then closes.
  void dismiss(const std::string& name) {
    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too.
    ASSERT_TRUE(closers.count(name)) << name << " is not up";
    // The callback leaves the map before it is called, so a modal shown in response meets no stale
    // entry, and a second dismissal of the same name fails the check above.
    auto closed = std::move(closers[name]);
    closers.erase(name);
    clearers[name]();
    closed();
  }

  PlaylistEntry entry() {
    return PlaylistEntry{Uuid::random(), "One", *Url::parse("http://h.example.com/1"), std::nullopt, {}, {}};
  }

  std::vector<std::string> log;
  std::map<std::string, std::function<void()>> closers;
  std::map<std::string, std::function<void()>> clearers;
  // Last: it takes its modal down when it goes, which logs.
  ModalPresenter presenter;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(ModalPresenterTest, OneModalIsUpAtATimeInTheWindowsOrder) {
  // Set in exactly the reverse of the registered order, so the log matches only if the presenter
  // goes by registration, not by which value was set first.
  state.deletingLocalEntry.set(entry());
  state.confirmingLocalClear.set(true);
  state.editingLocalEntry.set(entry());
  state.isAddingNewLocalEntry.set(true);
  recorder.lastSavedURL.set(directory / "clip.mp4");
  recorder.errorMessage.set("No video frames were captured.");
  run();
  EXPECT_EQ(log, Log{"show error"});
  EXPECT_EQ(presenter.shownModal(), 0u);

  for (const char* name : {"error", "saved", "add", "edit", "clear", "delete"}) {
    ASSERT_NO_FATAL_FAILURE(dismiss(name));
    run();
  }
  // No withdraw lines: a modal its user closed is not withdrawn as well.
  EXPECT_EQ(log, (Log{"show error", "show saved", "show add", "show edit", "show clear", "show delete"}));
  EXPECT_FALSE(presenter.shownModal());
}

TEST_F(ModalPresenterTest, AModalWantedWhileAnotherIsUpWaitsForItEvenWhenItComesFirst) {
  state.isAddingNewLocalEntry.set(true);
  run();
  recorder.errorMessage.set("The player surface is not available.");
  run();
  EXPECT_EQ(log, Log{"show add"}) << "the sheet that is up stays up";
  ASSERT_NO_FATAL_FAILURE(dismiss("add"));
  run();
  EXPECT_EQ(log, (Log{"show add", "show error"}));
}

TEST_F(ModalPresenterTest, AModalWhoseValueIsClearedElsewhereIsTakenDownAndTheNextComesUp) {
  recorder.errorMessage.set("The player surface is not available.");
  state.confirmingLocalClear.set(true);
  run();
  recorder.errorMessage.set(std::nullopt);
  run();
  // The old modal is withdrawn before the next is shown, so the two do not overlap.
  EXPECT_EQ(log, (Log{"show error", "withdraw error", "show clear"}));

  // Cleared while up, with nothing else wanted.
  state.confirmingLocalClear.set(false);
  run();
  EXPECT_EQ(log.back(), "withdraw clear");
  EXPECT_FALSE(presenter.shownModal());
}
