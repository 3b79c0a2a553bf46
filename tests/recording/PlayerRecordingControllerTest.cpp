/*
 * Runs a PlayerRecordingController against a scripted chooser, capture provider and panel, while
 * real writers produce files in a temporary folder. A recording starts with a toggle, goes on when
 * the chooser answers and is set up when the scheduler runs; frames are then delivered by hand and
 * time moves only when a test advances it. Changes to the controller's published properties go
 * into one shared log, so tests can compare their order across properties. Writers finish on
 * threads of their own, so tests wait for idle or destroy the controller before they probe a file.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/ScopedConnection.h"
#include "recording/PlayerRecordingController.h"
#include "support/ManualScheduler.h"
#include "support/MediaProbe.h"
#include "support/ScriptedRecording.h"
#include "support/SmallDisk.h"
#include "support/TemporaryDirectory.h"

namespace {

using namespace std::chrono_literals;

const char* stateName(PlayerRecordingState state) {
  switch (state) {
    case PlayerRecordingState::idle: return "idle";
    case PlayerRecordingState::preparing: return "preparing";
    case PlayerRecordingState::recording: return "recording";
    case PlayerRecordingState::stopping: return "stopping";
  }
  // Reached only by a value that is none of the enumerators; without a default label, compilers
  // can warn when a new state is not handled above.
  return "?";
}

// Holds the scripted services, the controller under test and the log of what it publishes. The
// suites with parameters below derive from it, so each of their cases starts with a fresh
// controller and an empty log.
class PlayerRecordingControllerTest : public testing::Test {
protected:
  PlayerRecordingControllerTest() { observe(); }

  // Each handler turns a change into one line of text, with "-" for an empty optional. All of them
  // append to the same log, which is how a test can tell that "state idle" came before "saved
  // clip.mp4".
  void observe() {
    connections_.clear();
    connections_.push_back(controller->state.signalChanged().connect(
        [this](auto, PlayerRecordingState state) { log.push_back(std::string("state ") + stateName(state)); }));
    connections_.push_back(controller->errorMessage.signalChanged().connect(
        [this](auto, const std::optional<std::string>& message) { log.push_back("error " + message.value_or("-")); }));
    connections_.push_back(controller->lastSavedURL.signalChanged().connect(
        [this](auto, const std::optional<std::filesystem::path>& file) {
          log.push_back("saved " + (file ? file->filename().string() : std::string("-")));
        }));
    connections_.push_back(controller->requiresScreenRecordingPermission.signalChanged().connect(
        [this](auto, bool flag) { log.push_back(flag ? "permission true" : "permission false"); }));
  }

  // Starts a recording into `name` with `stopAfter` and runs the set-up.
  void startRecording(const std::string& name, const std::string& stopAfter = "") {
    controller->toggleRecording(PlayerRecordingQuality::normal);
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE; without it they would go on with no recording under
    // way.
    ASSERT_TRUE(chooser.isAsking());
    chooser.answer(RecordingDestinationChooser::Choice{directory / name, stopAfter});
    scheduler.runPending();
  }

  // The newest capture. There must be one already, so call this only after a set-up that reached
  // the provider.
  ScriptedCapture& capture() { return *provider.captures.back(); }

  // The writer finishes on its own thread; its outcome comes back through
  // the scheduler.
  void waitUntilIdle() {
    // The deadline uses the real clock because the writer's thread does not follow the manual
    // scheduler. The loop keeps running the scheduler, since the state cannot become idle until
    // the writer's outcome is delivered there.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (*controller->state != PlayerRecordingState::idle && std::chrono::steady_clock::now() < deadline) {
      scheduler.runPending();
      std::this_thread::yield();
    }
    ASSERT_EQ(*controller->state, PlayerRecordingState::idle);
  }

  // The order of these members matters. The controller is declared after the folder and the
  // services, so it is destroyed before them and can still use them while it shuts down. The
  // connections come last and so go first, before the log that their handlers write to.
  TemporaryDirectory directory;
  ManualScheduler scheduler;
  ScriptedCaptureProvider provider;
  ScriptedDestinationChooser chooser;
  ScriptedPanel panel;
  std::unique_ptr<PlayerRecordingController> controller = std::make_unique<PlayerRecordingController>(
      PlayerRecordingController::Services{provider, chooser, panel, scheduler});
  std::vector<std::string> log;

private:
  std::vector<ScopedConnection> connections_;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(PlayerRecordingControllerTest, ARecordingStopsOnceAndPublishesIdleThenTheSavedFile) {
  ASSERT_NO_FATAL_FAILURE(startRecording("clip.mp4"));
  ASSERT_EQ(chooser.proposedNames.size(), 1u);
  EXPECT_TRUE(chooser.proposedNames[0].starts_with("Velmora Normal Recording "));
  EXPECT_TRUE(chooser.proposedNames[0].ends_with(".mp4"));
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  EXPECT_TRUE(controller->isRecording());
  ASSERT_TRUE(panel.isShown);
  EXPECT_EQ(panel.shownWidths, std::vector{RecordingPanelPort::Width::narrow});
  EXPECT_EQ(panel.texts, Log{"REC  00:00"});

  capture().deliverFrames(40);
  // The manual clock moves by exactly one second, which is why the duration can be compared with
  // 1.0 and the panel text with 00:01.
  scheduler.advance(1s);
  EXPECT_DOUBLE_EQ(*controller->duration, 1.0);
  EXPECT_EQ(panel.texts.back(), "REC  00:01");

  panel.pressStop();
  EXPECT_EQ(*controller->state, PlayerRecordingState::stopping);
  EXPECT_FALSE(panel.isShown);
  // A second stop and a toggle while stopping are both ignored: no chooser opens, and the log
  // below holds a single "state stopping".
  controller->stopRecording();
  controller->toggleRecording(PlayerRecordingQuality::hd);
  EXPECT_FALSE(chooser.isAsking());
  ASSERT_NO_FATAL_FAILURE(waitUntilIdle());
  // Time goes on after the end to show that no tick is left running: the duration checked below is
  // still 1.0.
  scheduler.advance(1s);

  EXPECT_EQ(log, (Log{"state preparing", "state recording", "state stopping", "state idle", "saved clip.mp4"}));
  EXPECT_EQ(provider.stopCount, 1);
  EXPECT_EQ(controller->lastSavedURL.get(), directory / "clip.mp4");
  EXPECT_DOUBLE_EQ(*controller->duration, 1.0);
  EXPECT_EQ(probeStream(directory / "clip.mp4", "video").width, frameSide);
}

// Here the error follows "state idle", because it is known only once the writer has finished. A
// capture that fails during a recording publishes in the opposite order.
TEST_F(PlayerRecordingControllerTest, AStopBeforeAnyFramePublishesThatNoneWasCaptured) {
  ASSERT_NO_FATAL_FAILURE(startRecording("empty.mp4"));
  controller->stopRecording();
  ASSERT_NO_FATAL_FAILURE(waitUntilIdle());
  EXPECT_EQ(log, (Log{"state preparing", "state recording", "state stopping", "state idle",
                      "error No video frames were captured."}));
  EXPECT_FALSE(std::filesystem::exists(directory / "empty.mp4"));
}

TEST_F(PlayerRecordingControllerTest, AStopWhilePreparingDoesNothing) {
  controller->toggleRecording(PlayerRecordingQuality::hd);
  // A second start while the chooser is up is ignored.
  controller->toggleRecording(PlayerRecordingQuality::normal);
  EXPECT_EQ(chooser.proposedNames.size(), 1u);
  EXPECT_TRUE(chooser.proposedNames[0].starts_with("Velmora HD Recording "));
  EXPECT_TRUE(log.empty());
  chooser.answer(RecordingDestinationChooser::Choice{directory / "hd.mp4", ""});
  // The answer changes the state at once, but the set-up waits in the scheduler. That gap lets the
  // test stop and toggle while the controller is still preparing.
  EXPECT_EQ(*controller->state, PlayerRecordingState::preparing);
  controller->stopRecording();
  controller->toggleRecording(PlayerRecordingQuality::normal);
  EXPECT_EQ(*controller->state, PlayerRecordingState::preparing);
  EXPECT_EQ(chooser.proposedNames.size(), 1u);
  scheduler.runPending();
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  // A single prepared quality shows that the ignored toggles left no second set-up in the queue.
  EXPECT_EQ(provider.preparedQualities, std::vector{PlayerRecordingQuality::hd});
}

// The provider holds back its answer to the open request, so preparing lasts beyond the
// scheduler's run. The first recording gets its answer and goes ahead; the second loses its
// controller before the answer comes.
TEST_F(PlayerRecordingControllerTest, ItPreparesUntilTheCaptureHasOpenedAndLeavesNoFileIfItGoesMeanwhile) {
  provider.answersLater = true;
  ASSERT_NO_FATAL_FAILURE(startRecording("slow.mp4"));
  ASSERT_TRUE(provider.isOpening());
  EXPECT_EQ(*controller->state, PlayerRecordingState::preparing);
  controller->toggleRecording(PlayerRecordingQuality::normal);
  controller->stopRecording();
  scheduler.runPending();
  EXPECT_EQ(*controller->state, PlayerRecordingState::preparing);
  EXPECT_FALSE(panel.isShown);
  provider.answerOpen();
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  EXPECT_TRUE(panel.isShown);
  controller->stopRecording();
  ASSERT_NO_FATAL_FAILURE(waitUntilIdle());

  ASSERT_NO_FATAL_FAILURE(startRecording("gone.mp4"));
  ASSERT_TRUE(provider.isOpening());
  // The controller goes while the open request is still unanswered. The late answer must then
  // neither start a recording nor leave the file behind.
  controller.reset();
  provider.answerOpen();
  scheduler.runPending();
  EXPECT_FALSE(std::filesystem::exists(directory / "gone.mp4"));
  // Both recordings got as far as a capture, so the missing file is not the result of a set-up
  // that never began.
  EXPECT_EQ(provider.captures.size(), 2u);
}

TEST_F(PlayerRecordingControllerTest, ACancelledChooserOrAMissingSurfaceStartsNothing) {
  // A flag left by an earlier refusal is cleared by the permission test that
  // runs before the chooser; the cancel itself changes nothing.
  controller->requiresScreenRecordingPermission.set(true);
  // Drops the "permission true" that the test caused itself, so the log shows only what the
  // controller does.
  log.clear();
  controller->toggleRecording(PlayerRecordingQuality::normal);
  chooser.answer(std::nullopt);
  scheduler.runPending();
  EXPECT_EQ(*controller->state, PlayerRecordingState::idle);
  EXPECT_EQ(log, Log{"permission false"});
  log.clear();

  // The flag is already false by now, so the refusal adds no permission line and the error stands
  // alone.
  provider.surfaceAvailable = false;
  controller->toggleRecording(PlayerRecordingQuality::normal);
  EXPECT_FALSE(chooser.isAsking());
  EXPECT_EQ(log, Log{"error The player surface is not available."});
}

namespace {

// The width is compared only for accepted texts; in the rejected rows it is a filler.
struct StopAfterCase {
  const char* name;
  const char* text;
  bool accepted;
  RecordingPanelPort::Width width;
};

class StopAfterTextTest : public PlayerRecordingControllerTest,
                          public testing::WithParamInterface<StopAfterCase> {};

}  // namespace

TEST_P(StopAfterTextTest, IsReadBeforeAnythingIsPrepared) {
  const auto& entry = GetParam();
  controller->toggleRecording(PlayerRecordingQuality::normal);
  chooser.answer(RecordingDestinationChooser::Choice{directory / "limit.mp4", entry.text});
  scheduler.runPending();
  if (!entry.accepted) {
    // The error is the whole log: a rejected text is found before the state leaves idle, so there
    // is nothing to undo.
    EXPECT_EQ(log, Log{"error Enter a valid duration such as 30m, 90m or 1.2hr, or leave the field blank for manual "
                       "Stop."});
    EXPECT_EQ(*controller->state, PlayerRecordingState::idle);
    EXPECT_TRUE(provider.preparedQualities.empty());
    EXPECT_FALSE(std::filesystem::exists(directory / "limit.mp4"));
    return;
  }
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  // The panel is wide when there is a limit, since it then has to show the time left as well, and
  // narrow when the text is blank.
  EXPECT_EQ(panel.shownWidths, std::vector{entry.width});
}

// Spaces around the text, a decimal comma and a capital unit are accepted, so "  1,5 H" is a limit
// of one and a half hours. A number without a unit and two units together are refused. So is
// "0.01m", which is 0.6 s, while another test records with "0.05m", which is 3 s.
INSTANTIATE_TEST_SUITE_P(
    Texts, StopAfterTextTest,
    testing::Values(StopAfterCase{"blank", "", true, RecordingPanelPort::Width::narrow},
                    StopAfterCase{"whitespace", " \t\n", true, RecordingPanelPort::Width::narrow},
                    StopAfterCase{"spacedDecimalComma", "  1,5 H\n", true, RecordingPanelPort::Width::wide},
                    StopAfterCase{"bareNumber", "45", false, RecordingPanelPort::Width::narrow},
                    StopAfterCase{"twoUnits", "1h30m", false, RecordingPanelPort::Width::narrow},
                    StopAfterCase{"tooShort", "0.01m", false, RecordingPanelPort::Width::narrow}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Each failure is handed to the scripted provider for one step of the set-up; an empty one lets
// that step succeed.
struct SetUpFailureCase {
  const char* name;
  std::optional<RecorderFailure> prepareFailure;
  std::optional<RecorderFailure> openFailure;
  const char* published;
  bool permissionFlag;
};

class SetUpFailureTest : public PlayerRecordingControllerTest,
                         public testing::WithParamInterface<SetUpFailureCase> {};

}  // namespace

// The file the user agreed to replace is gone after a failed set-up, whichever
// step failed.
TEST_P(SetUpFailureTest, DeletesTheChosenFileAndPublishesIdleThenTheError) {
  const auto& entry = GetParam();
  provider.prepareFailure = entry.prepareFailure;
  provider.openFailure = entry.openFailure;
  writeFile(directory / "old.mp4", "an earlier recording");
  ASSERT_NO_FATAL_FAILURE(startRecording("old.mp4"));
  // The permission flag is published between idle and the error, so whoever reacts to the error
  // already sees the new flag. When the flag stays false, nothing is published for it.
  Log expected{"state preparing", "state idle"};
  if (entry.permissionFlag) expected.push_back("permission true");
  expected.push_back(std::string("error ") + entry.published);
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(std::filesystem::exists(directory / "old.mp4"));
  EXPECT_FALSE(panel.isShown);
}

// The two sound server rows share an error code and differ only in their message. The message
// therefore decides whether the failure is taken for a refused permission and replaced by the
// longer sentence.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetUpFailureTest,
    testing::Values(
        SetUpFailureCase{"captureArea", RecorderFailure::of(RecorderError::invalidCaptureArea), std::nullopt,
                         "The video capture area is invalid.", false},
        SetUpFailureCase{"soundServer", std::nullopt,
                         RecorderFailure{RecorderError::playerWindowNotFound, "Connection refused"},
                         "Connection refused", false},
        SetUpFailureCase{"soundServerPermission", std::nullopt,
                         RecorderFailure{RecorderError::playerWindowNotFound, "Access denied: Permission required"},
                         "macOS has blocked screen recording permission for Velmora. Enable Screen & System Audio "
                         "Recording in System Settings, then quit and reopen the app.",
                         true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The message is what the failing part reported, and the origin says which part that was. A
// blocked case expects the general sentence about permissions in place of the message.
struct PermissionWordCase {
  const char* name;
  PlayerRecordingController::FailureOrigin origin;
  const char* message;
  bool blocked;
};

class PermissionWordTest : public PlayerRecordingControllerTest,
                           public testing::WithParamInterface<PermissionWordCase> {};

constexpr const char* blockedText =
    "macOS has blocked screen recording permission for Velmora. Enable Screen & System Audio Recording in System "
    "Settings, then quit and reopen the app.";

}  // namespace

TEST_P(PermissionWordTest, OnlyTheCaptureSourceSpeaksOfAPermission) {
  const auto& entry = GetParam();
  // A flag left over from an earlier failure must be set anew either way.
  controller->requiresScreenRecordingPermission.set(!entry.blocked);
  log.clear();
  // Called directly, with no recording under way, so the log holds nothing but the flag and the
  // error.
  controller->presentRecordingError({RecorderError::writerConfigurationFailed, entry.message}, entry.origin);
  const std::string published = entry.blocked ? blockedText : entry.message;
  EXPECT_EQ(log, (Log{entry.blocked ? "permission true" : "permission false", "error " + published}));
}

// The words count in any case, as "tcc", "DECLINED" and "Permission" show. The writer rows use two
// of the same words and are still published as they are, so the origin matters as much as the
// text.
INSTANTIATE_TEST_SUITE_P(
    Failures, PermissionWordTest,
    testing::Values(
        PermissionWordCase{"captureTcc", PlayerRecordingController::FailureOrigin::captureSource, "tcc refused", true},
        PermissionWordCase{"captureDeclined", PlayerRecordingController::FailureOrigin::captureSource,
                           "The user DECLINED the capture", true},
        PermissionWordCase{"capturePermission", PlayerRecordingController::FailureOrigin::captureSource,
                           "Permission denied", true},
        PermissionWordCase{"captureOther", PlayerRecordingController::FailureOrigin::captureSource,
                           "Connection refused", false},
        PermissionWordCase{"writerPermission", PlayerRecordingController::FailureOrigin::writer,
                           "Permission denied", false},
        PermissionWordCase{"writerDeclined", PlayerRecordingController::FailureOrigin::writer, "declined", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be written is the writer's failure: its sentence is
// published as it stands, never as a refused permission.
TEST_F(PlayerRecordingControllerTest, AWriterFailureIsPublishedUnchanged) {
  // The folder in this name does not exist, so the writer cannot create its file.
  ASSERT_NO_FATAL_FAILURE(startRecording("missing folder/clip.mp4"));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "state preparing");
  EXPECT_EQ(log[1], "state idle");
  EXPECT_TRUE(log[2].starts_with("error ")) << log[2];
  EXPECT_NE(log[2], std::string("error ") + blockedText);
  EXPECT_FALSE(*controller->requiresScreenRecordingPermission);
  // No capture was opened: the set-up ended at the writer, before it asked the provider for one.
  EXPECT_TRUE(provider.captures.empty());
}

TEST_F(PlayerRecordingControllerTest, ACaptureFailurePublishesTheErrorBeforeIdleAndKeepsTheFile) {
  ASSERT_NO_FATAL_FAILURE(startRecording("broken.mp4", "30m"));
  auto& first = capture();
  first.deliverFrames(20);
  scheduler.advance(500ms);
  log.clear();
  first.fail("Connection terminated");
  scheduler.runPending();
  // The reason is known as soon as the capture fails, so the error comes first, and idle does not
  // wait for the writer to complete the file.
  EXPECT_EQ(log, (Log{"error Connection terminated", "state idle"}));
  EXPECT_FALSE(panel.isShown);

  // A new recording starts before the old writer has finished; the old
  // failure finishes only its own file.
  controller->errorMessage.set(std::nullopt);
  ASSERT_NO_FATAL_FAILURE(startRecording("next.mp4"));
  ASSERT_EQ(provider.captures.size(), 2u);
  capture().deliverFrames(20);
  scheduler.advance(500ms);
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  controller->stopRecording();
  ASSERT_NO_FATAL_FAILURE(waitUntilIdle());
  // Only the second file is published as saved, though the first is completed too. A late outcome
  // of the failed recording must not replace this address or bring its error back.
  EXPECT_EQ(controller->lastSavedURL.get(), directory / "next.mp4");
  EXPECT_EQ(controller->errorMessage.get(), std::nullopt);

  // Destroying the controller waits for the first writer too.
  controller.reset();
  EXPECT_EQ(probeStream(directory / "broken.mp4", "video").width, frameSide);
  EXPECT_EQ(probeStream(directory / "next.mp4", "video").width, frameSide);
}

// A disk that fills up during a recording stops it at the first write that
// fails, with the error shown then; what was written before stays a file that
// plays for about as long as the recording ran.
TEST_F(PlayerRecordingControllerTest, AFullDiskStopsTheRecordingAndLeavesAFileThatPlays) {
  // The disk is a local of the test and would go before the fixture's controller. The controller
  // is therefore reset further down, while the disk still exists, so that the writer has closed
  // its file by then. Where no such disk can be mounted, the test is skipped.
  const SmallDisk disk(directory / "disk", 256 * 1024);
  if (!disk.isMounted()) GTEST_SKIP() << "needs a small disk of its own: " << disk.failure();
  ASSERT_NO_FATAL_FAILURE(startRecording("disk/full.mp4"));
  log.clear();
  // Pictures come at the pace a screen gives them, until the recording stops.
  const auto started = std::chrono::steady_clock::now();
  auto nextFrame = started;
  int frames = 0;
  // The loop also ends after 20 s of pictures, so a recording that never notices the full disk
  // fails at the check below instead of running on forever.
  while (*controller->state == PlayerRecordingState::recording && nextFrame - started < 20s) {
    // Noise compresses badly, so the 262,144 bytes of the disk fill up quickly; plain pictures
    // would take far longer.
    capture().deliverFrames(1, ScriptedCapture::Picture::noise);
    ++frames;
    scheduler.runPending();
    nextFrame += std::chrono::microseconds(frameInterval);
    std::this_thread::sleep_until(nextFrame);
  }
  const double recorded = frames * static_cast<double>(frameInterval) / 1e6;
  ASSERT_EQ(*controller->state, PlayerRecordingState::idle) << "still recording after " << recorded << " s";
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("No space left on device"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "state idle");
  EXPECT_FALSE(panel.isShown);
  EXPECT_EQ(provider.stopCount, 1);

  // Destroying the controller waits for the writer to let go of the file.
  controller.reset();
  const auto video = probeStream(directory / "disk/full.mp4", "video");
  EXPECT_NEAR(video.duration, recorded, 2.0);
}

// The clock is the scheduler's, so the ticks and the limit follow it exactly.
TEST_F(PlayerRecordingControllerTest, TheLimitCountsDownAndStopsTheRecording) {
  // 0.05 minutes is 3 s. The advances below add up to 0.25, 1.0, 2.75 and at last 3.0 s, where the
  // limit is reached.
  ASSERT_NO_FATAL_FAILURE(startRecording("limited.mp4", "0.05m"));
  EXPECT_EQ(panel.shownWidths, std::vector{RecordingPanelPort::Width::wide});
  capture().deliverFrames(10);
  scheduler.advance(250ms);
  // The elapsed time drops its fraction and the time left makes up the rest: after 0.25 s the
  // panel shows 0 and 3, and after 2.75 s it shows 2 and 1.
  EXPECT_EQ(panel.texts.back(), "REC  00:00  \u2022  LEFT  00:03");
  scheduler.advance(750ms);
  EXPECT_EQ(panel.texts.back(), "REC  00:01  \u2022  LEFT  00:02");
  scheduler.advance(1750ms);
  EXPECT_EQ(*controller->state, PlayerRecordingState::recording);
  EXPECT_EQ(panel.texts.back(), "REC  00:02  \u2022  LEFT  00:01");
  scheduler.advance(250ms);
  EXPECT_EQ(*controller->state, PlayerRecordingState::stopping);
  EXPECT_DOUBLE_EQ(*controller->duration, 3.0);
  ASSERT_NO_FATAL_FAILURE(waitUntilIdle());
  EXPECT_EQ(controller->lastSavedURL.get(), directory / "limited.mp4");
  EXPECT_EQ(provider.stopCount, 1);
}

TEST_F(PlayerRecordingControllerTest, TheTimeLeftAddsUpToTheLimit) {
  ASSERT_NO_FATAL_FAILURE(startRecording("long.mp4", "30m"));
  // The first text has no time left even though a limit is set; that part appears with the first
  // tick.
  EXPECT_EQ(panel.texts, Log{"REC  00:00"});
  scheduler.advance(250ms);
  EXPECT_EQ(panel.texts.back(), "REC  00:00  \u2022  LEFT  30:00");
  scheduler.advance(750ms);
  EXPECT_EQ(panel.texts.back(), "REC  00:01  \u2022  LEFT  29:59");
  scheduler.advance(500ms);
  // After 1.5 s the two times still add up to 30:00. Dropping the fraction from both would show
  // 00:01 and 29:58, one second short.
  EXPECT_EQ(panel.texts.back(), "REC  00:01  \u2022  LEFT  29:59");
}

namespace {

// Says how many frames arrive before the controller is destroyed, and whether a file should
// remain.
struct TeardownCase {
  const char* name;
  int frames;
  bool fileKept;
};

class TeardownTest : public PlayerRecordingControllerTest, public testing::WithParamInterface<TeardownCase> {};

}  // namespace

TEST_P(TeardownTest, ADestroyedControllerPublishesNothingAndLeavesAPlayableFileOrNone) {
  const auto& entry = GetParam();
  ASSERT_NO_FATAL_FAILURE(startRecording("torn.mp4"));
  capture().deliverFrames(entry.frames);
  scheduler.advance(500ms);
  log.clear();
  controller.reset();
  // Runs whatever the destroyed controller left in the scheduler; none of it may publish anything
  // or show the panel again.
  scheduler.advance(1s);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(panel.isShown);
  EXPECT_EQ(std::filesystem::exists(directory / "torn.mp4"), entry.fileKept);
  if (entry.fileKept) {
    EXPECT_EQ(probeStream(directory / "torn.mp4", "video").width, frameSide);
  }
}

// Unlike the test above, the stop has already been asked for when the controller goes, so the
// writer may still be finishing or its outcome may be waiting in the scheduler. The file must come
// out the same either way.
TEST_P(TeardownTest, AControllerDestroyedWhileStoppingStillCompletesTheFile) {
  const auto& entry = GetParam();
  ASSERT_NO_FATAL_FAILURE(startRecording("stopped.mp4"));
  capture().deliverFrames(entry.frames);
  controller->stopRecording();
  scheduler.runPending();
  log.clear();
  controller.reset();
  scheduler.advance(1s);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(std::filesystem::exists(directory / "stopped.mp4"), entry.fileKept);
  if (entry.fileKept) {
    EXPECT_EQ(probeStream(directory / "stopped.mp4", "video").width, frameSide);
  }
}

// Both tests run with each row: 20 frames leave a file that can be probed, and none leaves no file
// at all.
INSTANTIATE_TEST_SUITE_P(Frames, TeardownTest,
                         testing::Values(TeardownCase{"withFrames", 20, true}, TeardownCase{"withoutFrames", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });
