// A recording started and stopped from the control bar: the real recorder
// records the real player surface, playing a clip with a tone through libmpv,
// with the sound of a sound server of the test's own.
#include <chrono>
#include <filesystem>
#include <memory>

#include <glib.h>
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "playback/PlayerModel.h"
#include "recording/MainWindowCaptureProvider.h"
#include "recording/PlayerRecordingController.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/MpvPlayback.h"
#include "support/PrivatePulseServer.h"
#include "support/ScriptedControlBarHost.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerSurface.h"
#include "toolkit/PlayerSurfaceRegistry.h"
#include "window/controlbar/PlayerControlBar.h"

namespace {

using namespace std::chrono_literals;

// The recording's size follows from these: the bar takes 34 of the 430, which leaves a player view
// of 700 by 396.
constexpr int windowWidth = 700;
constexpr int windowHeight = 430;

class NoFaces final : public FaceSource {
public:
  // The completion is never called, so the surface gets no face results.
  void findFaces(Completion) override {}
};

// The handlers run inside this call, so the state they set can be checked on the next line.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

}  // namespace

TEST(PlayerControlBarRecordingTest, RecordsThePlayerFromTheQualityMenuUntilStop) {
  // Locals are destroyed in reverse order and several hold references to earlier ones, so their
  // order matters. The sound server comes first, to be up before the player is made with its pulse
  // output and to outlast it.
  PrivatePulseServer sound;
  ASSERT_TRUE(sound.isRunning());
  gtkTestApplication();
  TemporaryDirectory directory;
  const auto clip = makeThreeColourClip(directory.path(), 30, 480, 270);

  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "pulse"}};
  const std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player);
  MpvVideoOutput& area = *output;
  NoFaces faces;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  ScriptedControlBarHost host;
  Gtk::Window window;
  MainWindowCaptureProvider capture(window, PlayerSurfaceRegistry::shared());
  ScriptedDestinationChooser destination;
  ScriptedPanel panel;
  PlayerRecordingController recorder{{capture, destination, panel, Scheduler::main()}};
  // The bar and the view go before the recorder and the player they use,
  // also when an assertion ends the test early.
  struct ChildRemoval {
    Gtk::Window& window;
    ~ChildRemoval() { window.unset_child(); }
  } childRemoval{window};

  // A title bar would take part of the window's height, and the view could then miss the exact
  // size awaited below.
  window.set_decorated(false);
  window.set_default_size(windowWidth, windowHeight);
  Gtk::Box column(Gtk::Orientation::VERTICAL);
  auto* view = Gtk::make_managed<PlayerSurface>(model, player, area, faces);
  view->set_vexpand(true);
  auto* bar = Gtk::make_managed<PlayerControlBar>(model, model.player(), host, recorder);
  column.append(*view);
  column.append(*bar);
  window.set_child(column);
  window.present();
  model.play(fileUrl(clip), std::nullopt, LiveStream::no);
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // Frames must have been rendered and the layout settled before recording starts, since the
        // file's picture size is checked against the view's.
        return area.videoFramesRendered() > 2 && view->get_width() == windowWidth &&
               view->get_height() == windowHeight - PlayerControlBar::height;
      },
      playbackTimeout));

  RecordingButton& control = bar->recordingButton();
  control.qualityMenuButton().popup();
  click(control.qualityMenu().itemButton(0));
  ASSERT_TRUE(destination.isAsking()) << recorder.errorMessage->value_or("");
  EXPECT_TRUE(destination.proposedNames.at(0).starts_with("Velmora Normal Recording "));
  const auto file = directory / "from-the-bar.mp4";
  destination.answer(RecordingDestinationChooser::Choice{file, ""});
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::preparingPage);
  EXPECT_FALSE(control.is_sensitive());

  // Waiting for preparing to end, rather than for recording to begin, lets a failed start end the
  // wait at once; the next check then prints its error instead of the test sitting out the 60 s.
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state != PlayerRecordingState::preparing; }, 60s));
  ASSERT_EQ(*recorder.state, PlayerRecordingState::recording) << recorder.errorMessage->value_or("");
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::stopPage);
  EXPECT_TRUE(control.is_sensitive());
  // A recording of a few seconds is what is tested, so the test waits that long.
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.duration >= 3; }, 20s));

  click(control.stopButton());
  EXPECT_EQ(*recorder.state, PlayerRecordingState::stopping);
  EXPECT_FALSE(control.is_sensitive());
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::idle; }, 60s));
  // Reaching idle alone does not prove that a file was saved; the URL does, and the recorder's
  // error is printed if it differs.
  ASSERT_EQ(*recorder.lastSavedURL, file) << recorder.errorMessage->value_or("");
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::menuPage);

  const auto video = probeStream(file, "video");
  // The file holds device pixels: 700 by 396 at scale 1, 1400 by 792 at scale 2. The clip's own
  // 480 by 270 would fail here, so the recording is shown to be of the surface.
  EXPECT_EQ(video.width, windowWidth * window.get_scale_factor());
  EXPECT_EQ(video.height, (windowHeight - PlayerControlBar::height) * window.get_scale_factor());
  // Allows half a second less than the 3 s the recorder counted; the sound below gets a looser
  // bound of 1 s.
  EXPECT_GE(video.duration, 2.5);
  const auto audio = probeStream(file, "audio");
  EXPECT_GT(audio.sampleRate, 0);
  EXPECT_GT(audio.duration, 1);
}
