// A recording started while the sound server answers nothing: the window
// keeps turning and drawing the preparing spinner, and the recording starts
// once the server answers.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/ScopedConnection.h"
#include "recording/MainWindowCaptureProvider.h"
#include "recording/PlayerRecordingController.h"
#include "support/MainLoop.h"
#include "support/PrivatePulseServer.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LabelSurface.h"
#include "toolkit/PlayerSurfaceRegistry.h"
#include "window/controlbar/RecordingButton.h"

namespace {

using namespace std::chrono_literals;

// Lets a stopped sound server go on by itself after `patience`, so that a
// main loop held up by it gets going again and the test can tell; release()
// lets it go at once.
class ServerRelease {
public:
  // The thread keeps a reference to the server, so the server must outlive this object.
  ServerRelease(PrivatePulseServer& server, std::chrono::seconds patience)
      : thread_([this, &server, patience] {
          std::unique_lock lock(mutex_);
          // The predicate covers spurious wakeups and a release() that comes before the wait
          // begins. Timing out and being released both lead on to resume().
          released_.wait_for(lock, patience, [this] { return isReleased_; });
          server.resume();
        }) {}
  // Covers a test that returns early from a failed assertion: destroying a thread that is still
  // joinable would terminate the process.
  ~ServerRelease() { release(); }

  void release() {
    {
      std::lock_guard lock(mutex_);
      isReleased_ = true;
    }
    released_.notify_one();
    // Once this returns, resume() has run. The check makes a second call harmless, as when the
    // destructor follows an explicit release.
    if (thread_.joinable()) thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool isReleased_ = false;
  // Declared last because the thread starts during construction and uses the mutex, condition and
  // flag at once.
  std::thread thread_;
};

}  // namespace

TEST(RecordingButtonSlowSoundServerTest, TheWindowKeepsDrawingTheSpinnerWhileTheSoundServerIsSlowToAnswer) {
  PrivatePulseServer sound;
  ASSERT_TRUE(sound.isRunning());
  gtkTestApplication();
  TemporaryDirectory directory;

  Gtk::Window window;
  Gtk::Label player("Player");
  LabelSurface surface(player);
  PlayerSurfaceRegistry registry;
  registry.setSurface(surface);
  MainWindowCaptureProvider capture(window, registry);
  ScriptedDestinationChooser destination;
  ScriptedPanel panel;
  PlayerRecordingController recorder{{capture, destination, panel, Scheduler::main()}};
  // Made after the recorder it follows, so it goes first.
  RecordingButton control(recorder);

  window.set_decorated(false);
  window.set_default_size(320, 240);
  Gtk::Box column(Gtk::Orientation::VERTICAL);
  player.set_vexpand(true);
  column.append(player);
  column.append(control);
  window.set_child(column);
  window.present();
  // The recording needs a surface that is laid out; without decorations the label fills the full
  // 320 pixels of the window.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_mapped() && player.get_width() == 320; }));

  int turnsWhilePreparing = 0;
  int framesWhilePreparing = 0;
  const auto preparing = [&] { return *recorder.state == PlayerRecordingState::preparing; };
  ScopedConnection turns = Glib::signal_timeout().connect(
      [&] {
        if (preparing()) ++turnsWhilePreparing;
        return true;
      },
      20);
  // A frame counts only if the preparing page is showing and its spinner is turning, so unrelated
  // repaints prove nothing.
  ScopedConnection frames = window.get_frame_clock()->signal_paint().connect([&] {
    if (preparing() && control.get_visible_child_name() == RecordingButton::preparingPage &&
        control.spinner().get_spinning()) {
      ++framesWhilePreparing;
    }
  });

  // The server has to be silent before the recording is started, or preparing could end too soon
  // to be observed.
  sound.pause();
  ServerRelease release(sound, 5s);
  const auto file = directory / "slow sound.mp4";
  recorder.toggleRecording(PlayerRecordingQuality::normal);
  ASSERT_TRUE(destination.isAsking()) << recorder.errorMessage->value_or("");
  destination.answer(RecordingDestinationChooser::Choice{file, ""});
  // The 20 seconds outlast the 5 of patience. If the loop is blocked, the server resumes by
  // itself, preparing ends and the wait returns, but the check below then fails because
  // preparing() is false.
  const bool keptTurning = runMainLoopUntil(
      [&] { return (turnsWhilePreparing >= 10 && framesWhilePreparing >= 5) || !preparing(); }, 20s);
  EXPECT_TRUE(keptTurning && preparing())
      << "while the sound server answered nothing the main loop turned " << turnsWhilePreparing
      << " times and drew the spinner " << framesWhilePreparing << " times";
  release.release();

  // Waits for any way out of preparing, so a failed start is reported with its message at once and
  // not after a minute.
  ASSERT_TRUE(runMainLoopUntil([&] { return !preparing(); }, 60s));
  ASSERT_EQ(*recorder.state, PlayerRecordingState::recording) << recorder.errorMessage->value_or("");
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::stopPage);
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.duration >= 1; }, 20s));
  recorder.stopRecording();
  // Saving finishes some time after stopRecording() returns, so the saved file is compared only
  // once the state is idle.
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::idle; }, 60s));
  EXPECT_EQ(*recorder.lastSavedURL, file) << recorder.errorMessage->value_or("");
}
