#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>

#include "AppRunner.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/PrivatePulseServer.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/WindowManager.h"

namespace {

using Step = std::function<bool()>;

bool colourIsBlue(const DecodedPicture& picture, int x, int y) {
  const auto* pixel = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return pixel[0] <= 100 && pixel[1] <= 100 && pixel[2] >= 150;
}

// A recording through the application as a user makes one: the main window
// plays a red | green | blue clip with a tone under a window manager, with a
// sound server of the test's own; the recorder is started as the control
// bar starts it and "Save Recording" is answered as a user answers it.
class VelmoraAppRecordingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sound_.isRunning());
    clip_ = makeThreeColourClip(media_.path(), 30, 480, 270);
  }

  // Plays the clip with the window maximised, so that the REC panel, which
  // sits at the screen's top-right corner, lies over the picture.
  Step untilPlaying() {
    return [this] {
      if (!windowManagerChecked_) {
        windowManagerChecked_ = true;
        if (WindowManager::displayIsX11()) WindowManager::shared();
        app_.mainWindow()->maximize();
      }
      return app_.model()->isPlaying.get() && app_.model()->currentTime.get() > 0.5 &&
             app_.mainWindow()->get_width() > 1000;
    };
  }

  // Starts a normal recording into `name` with `stopAfter` typed in. The
  // chooser looks its first folder up on a later turn, and the test's
  // folder too, as it does for a user.
  Step startRecording(std::string name, std::string stopAfter) {
    enum class Phase { start, settle, changeFolder, save };
    auto phase = std::make_shared<Phase>(Phase::start);
    return [this, phase, name = std::move(name), stopAfter = std::move(stopAfter)] {
      auto& dialog = *app_.saveRecordingDialog();
      const auto inTestFolder = [&] {
        auto current = dialog.fileChooser()->get_current_folder();
        return current && current->get_path() == output_.path().string();
      };
      switch (*phase) {
        case Phase::start:
          app_.recorder()->toggleRecording(PlayerRecordingQuality::normal);
          *phase = Phase::settle;
          return false;
        case Phase::settle:
          if (!dialog.window() || !dialog.window()->get_mapped() || !dialog.fileChooser()->get_current_folder()) {
            return false;
          }
          EXPECT_TRUE(dialog.fileChooser()->set_current_folder(Gio::File::create_for_path(output_.path().string())));
          *phase = Phase::changeFolder;
          return false;
        case Phase::changeFolder:
          if (!inTestFolder()) return false;
          *phase = Phase::save;
          [[fallthrough]];
        case Phase::save:
          dialog.fileChooser()->set_current_name(name);
          dialog.stopAfterEntry()->set_text(stopAfter);
          dialog.saveButton()->activate();
          return true;
      }
      return false;
    };
  }

  Step untilRecordedFor(double seconds) {
    return [this, seconds] {
      return app_.recorder()->state.get() == PlayerRecordingState::recording &&
             app_.recorder()->duration.get() >= seconds;
    };
  }

  // Waits for the saved file, noting how long the recorder said it ran.
  Step untilSaved() {
    return [this] {
      auto& recorder = *app_.recorder();
      if (recorder.state.get() != PlayerRecordingState::idle || !recorder.lastSavedURL.get()) return false;
      EXPECT_FALSE(recorder.errorMessage.get()) << *recorder.errorMessage.get();
      saved_ = *recorder.lastSavedURL.get();
      recordedSeconds_ = recorder.duration.get();
      return true;
    };
  }

  // Runs the steps one after the other: each is asked on every tick until it
  // answers true, then the next one is asked at once.
  void run(std::vector<Step> steps) {
    std::size_t next = 0;
    const auto step = [&] {
      lastState_ = app_.recorder()->state.get();
      lastError_ = app_.recorder()->errorMessage.get();
      while (next < steps.size() && steps[next]()) ++next;
      return next == steps.size();
    };
    const int status = runApp(app_, {clip_.string()}, step, std::chrono::seconds(60));
    EXPECT_EQ(next, steps.size()) << "stuck at step " << next << ", recorder state "
                                  << static_cast<int>(lastState_) << ", error " << lastError_.value_or("none");
    EXPECT_EQ(status, 0);
  }

  // The file plays: H.264 with AAC, as long as the recording ran, showing
  // the clip's blue third under the panel's place at the top-right corner.
  void expectPlayableRecording(const std::filesystem::path& file, double seconds) {
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto video = probeStream(file, "video");
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_NEAR(video.duration, seconds, 0.3);
    EXPECT_EQ(probeStream(file, "audio").codecName, "aac");
    const auto picture = decodePicture(file, seconds / 2);
    ASSERT_FALSE(picture.rgb.empty());
    EXPECT_TRUE(colourIsBlue(picture, picture.width * 9 / 10, picture.height * 3 / 100));
  }

  PrivatePulseServer sound_;
  TemporaryDirectory media_;
  TemporaryDirectory output_;
  std::filesystem::path clip_;
  VelmoraApp app_{testOptions(Gio::Application::Flags::NON_UNIQUE, MpvMediaPlayer::Options{"libmpv", "pulse"})};
  bool windowManagerChecked_ = false;
  std::filesystem::path saved_;
  double recordedSeconds_ = 0;
  PlayerRecordingState lastState_ = PlayerRecordingState::idle;
  std::optional<std::string> lastError_;
};

}  // namespace

TEST_F(VelmoraAppRecordingTest, TheRecPanelStopsTheRecordingAndTheFilePlays) {
  bool panelShown = false;
  run({untilPlaying(), startRecording("from the panel", ""), untilRecordedFor(3),
               [&] {
                 auto* panel = app_.recordingPanel();
                 panelShown = panel->window() && panel->window()->get_mapped();
                 if (panel->label()) {
                   EXPECT_EQ(panel->label()->get_text().substr(0, 5), "REC  ");
                 }
                 if (panel->stopButton()) g_signal_emit_by_name(panel->stopButton()->gobj(), "clicked");
                 return true;
               },
               untilSaved()});
  EXPECT_TRUE(panelShown);
  EXPECT_EQ(saved_, output_.path() / "from the panel.mp4");
  EXPECT_GE(recordedSeconds_, 3);
  expectPlayableRecording(saved_, recordedSeconds_);
}

TEST_F(VelmoraAppRecordingTest, AStopAfterLimitEndsTheRecordingOnItsOwn) {
  run({untilPlaying(), startRecording("limited.mp4", "0.05m"), untilSaved()});
  EXPECT_EQ(saved_, output_.path() / "limited.mp4");
  expectPlayableRecording(saved_, 3);
}

// Closing the window while recording finishes the file before Velmora ends.
TEST_F(VelmoraAppRecordingTest, ClosingTheWindowMidRecordingLeavesAPlayableFile) {
  run({untilPlaying(), startRecording("closed", ""), untilRecordedFor(2), [&] {
                 recordedSeconds_ = app_.recorder()->duration.get();
                 return true;
               }});
  expectPlayableRecording(output_.path() / "closed.mp4", recordedSeconds_);
}
