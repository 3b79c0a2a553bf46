#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "recording/PlayerCaptureWriter.h"
#include "recording/PlayerRecordingQuality.h"
#include "recording/PlayerRecordingState.h"
#include "recording/RecorderError.h"
#include "recording/RecordingCapture.h"
#include "recording/RecordingCaptureProvider.h"
#include "recording/RecordingDestinationChooser.h"
#include "recording/RecordingPanelPort.h"

// Records the main window's player area with the system sound into one MP4
// file the user chooses. The main window creates one for its whole life,
// starts and stops recordings through toggleRecording() and stopRecording(),
// and shows what is published; the controller shows no alert itself.
//
// Main thread only: every published value changes there. The writer encodes
// on its own thread; its outcome comes back through the scheduler. The
// capture, the destination chooser and the panel are reached through small
// interfaces and must outlive the controller.
//
// Destroying the controller during a recording publishes nothing but keeps
// the file: it is finished when a picture was written, else deleted. The
// destructor then waits for the writer thread.
class PlayerRecordingController : public ObservableObject {
public:
  struct Services {
    RecordingCaptureProvider& capture;
    RecordingDestinationChooser& destinationChooser;
    RecordingPanelPort& panel;
    Scheduler& scheduler = Scheduler::main();
  };

  // Where a start failure came from: only the capture source's sentences
  // may be about a refused permission, never a file's.
  enum class FailureOrigin { captureSource, writer };

  explicit PlayerRecordingController(Services services);
  ~PlayerRecordingController() override;

  Published<PlayerRecordingState> state{*this, PlayerRecordingState::idle};
  // Seconds of the running recording; kept after it ends until the next
  // start resets it.
  Published<double> duration{*this, 0};
  // The last failure or hint for the user; the main window clears it.
  Published<std::optional<std::string>> errorMessage{*this, std::nullopt};
  // The file the last recording was saved to; the main window clears it.
  Published<std::optional<std::filesystem::path>> lastSavedURL{*this, std::nullopt};
  Published<bool> requiresScreenRecordingPermission{*this, false};

  bool isRecording() const;

  // Stops a running recording; in `idle` starts one with `quality`; does
  // nothing while preparing or while the destination is being chosen.
  void toggleRecording(PlayerRecordingQuality quality);
  // Acts only in `recording`: the state becomes `stopping` at once, and the
  // file is finished on a later turn, then `state` becomes `idle` and the
  // saved file or the error is published in the same turn.
  void stopRecording();

  // Publishes a start failure: a capture-source sentence with a permission
  // word becomes the blocked-permission text with the flag set (the flag
  // always before the message); any other sentence is published unchanged
  // with the flag false.
  void presentRecordingError(const RecorderFailure& failure, FailureOrigin origin);

  // The proposed file name for a recording of `quality` made at `timestampText`.
  static std::string proposedFileName(PlayerRecordingQuality quality, const std::string& timestampText);

private:
  void startRecording(PlayerRecordingQuality quality);
  bool requestScreenRecordingPermissionIfNeeded();
  void didChooseDestination(std::optional<RecordingDestinationChooser::Choice> choice);
  void runSetUp(PlayerRecordingQuality quality, const std::filesystem::path& file);
  void didOpenCapture(const std::filesystem::path& file, std::shared_ptr<PlayerCaptureWriter> writer,
                      RecordingCaptureProvider::OpenedCapture opened);
  void failSetUp(const std::filesystem::path& file, const RecorderFailure& failure, FailureOrigin origin);
  void didStartRecording();
  void scheduleTick();
  void tick();
  std::string panelText() const;
  void streamDidStop(const RecorderFailure& failure);
  // Finishes `writer` on its thread; the outcome is published only with
  // `Publication::announce`.
  enum class Publication { announce, silent };
  void finishWriter(std::shared_ptr<PlayerCaptureWriter> writer, Publication publication);
  void didFinish(PlayerCaptureWriter* writer, PlayerCaptureWriter::Outcome outcome, Publication publication);

  RecordingCaptureProvider& captureProvider_;
  RecordingDestinationChooser& destinationChooser_;
  RecordingPanelPort& panel_;

  // Set while the destination chooser is up: a second start is ignored.
  std::optional<PlayerRecordingQuality> choosingQuality_;
  // The capture and the writer of the running recording, set together once
  // the capture has started. The capture feeds exactly this writer.
  std::unique_ptr<RecordingCapture> capture_;
  std::shared_ptr<PlayerCaptureWriter> writer_;
  // The capture a stop took, until the stop's job has stopped it.
  std::unique_ptr<RecordingCapture> stoppingCapture_;
  // Writers being finished, kept until their outcome is back on the main
  // loop so that no writer is destroyed on its own thread.
  std::vector<std::shared_ptr<PlayerCaptureWriter>> finishingWriters_;
  Scheduler::Job tickJob_;
  std::optional<Scheduler::TimePoint> startedAt_;
  std::optional<double> automaticStopAfter_;
  bool panelShown_ = false;
  // Renewed when a recording ends, so that the jobs and reports of one
  // recording never reach the next.
  Lifetime recordingLifetime_;
  Lifetime lifetime_;
};
