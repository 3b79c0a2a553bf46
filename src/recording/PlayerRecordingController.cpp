#include "recording/PlayerRecordingController.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/Text.h"
#include "recording/RecordingTexts.h"

namespace {

constexpr const char* surfaceUnavailableText = "The player surface is not available.";
constexpr const char* permissionNeededText =
    "Velmora needs Screen & System Audio Recording permission to record the player and its system audio. Enable it "
    "in System Settings, then quit and reopen the app.";
constexpr const char* permissionBlockedText =
    "macOS has blocked screen recording permission for Velmora. Enable Screen & System Audio Recording in System "
    "Settings, then quit and reopen the app.";
constexpr const char* invalidDurationText =
    "Enter a valid duration such as 30m, 90m or 1.2hr, or leave the field blank for manual Stop.";
constexpr const char* labelPrefix = "REC  ";
constexpr const char* remainingSeparator = "  \u2022  LEFT  ";

constexpr auto tickInterval = std::chrono::milliseconds(250);

char lowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char first, char second) {
           return lowerAscii(first) == lowerAscii(second);
         }) != text.end();
}

bool speaksOfPermission(std::string_view text) {
  constexpr std::array<std::string_view, 3> words{"TCC", "declined", "permission"};
  return std::any_of(words.begin(), words.end(),
                     [text](std::string_view word) { return containsIgnoringCase(text, word); });
}

}  // namespace

PlayerRecordingController::PlayerRecordingController(Services services)
    : ObservableObject(services.scheduler),
      captureProvider_(services.capture),
      destinationChooser_(services.destinationChooser),
      panel_(services.panel) {}

PlayerRecordingController::~PlayerRecordingController() {
  // Nothing is published from here on: every pending job and outcome finds
  // its token dead. The writers still complete their files as they go away.
  lifetime_.end();
  recordingLifetime_.end();
  tickJob_.cancel();
  if (panelShown_) panel_.hide();
  for (auto* capture : {capture_.get(), stoppingCapture_.get()}) {
    if (capture) capture->stop();
  }
  capture_.reset();
  stoppingCapture_.reset();
  writer_.reset();
  finishingWriters_.clear();
}

bool PlayerRecordingController::isRecording() const {
  return *state == PlayerRecordingState::recording || *state == PlayerRecordingState::stopping;
}

std::string PlayerRecordingController::proposedFileName(PlayerRecordingQuality quality,
                                                        const std::string& timestampText) {
  const char* word = quality == PlayerRecordingQuality::hd ? "HD" : "Normal";
  return std::string("Velmora ") + word + " Recording " + timestampText + ".mp4";
}

void PlayerRecordingController::toggleRecording(PlayerRecordingQuality quality) {
  // The chooser does not block the main loop, so a second start can arrive
  // while it is up; the state is still `idle` then.
  if (choosingQuality_) return;
  if (isRecording()) {
    stopRecording();
  } else if (*state == PlayerRecordingState::idle) {
    startRecording(quality);
  }
}

bool PlayerRecordingController::requestScreenRecordingPermissionIfNeeded() {
  // Pictures come from the window's own render, which needs no permission of
  // the system; the refusal is kept for a capture back end that would.
  constexpr bool accessGranted = true;
  if (!accessGranted) {
    requiresScreenRecordingPermission.set(true);
    errorMessage.set(permissionNeededText);
    return false;
  }
  requiresScreenRecordingPermission.set(false);
  return true;
}

void PlayerRecordingController::startRecording(PlayerRecordingQuality quality) {
  if (!requestScreenRecordingPermissionIfNeeded()) return;
  if (!captureProvider_.isSurfaceAvailable()) {
    errorMessage.set(surfaceUnavailableText);
    return;
  }
  choosingQuality_ = quality;
  auto answer = [token = lifetime_.token(), this](std::optional<RecordingDestinationChooser::Choice> choice) {
    if (!token) return;
    didChooseDestination(std::move(choice));
  };
  destinationChooser_.choose(proposedFileName(quality, timestamp()), std::move(answer));
}

void PlayerRecordingController::didChooseDestination(std::optional<RecordingDestinationChooser::Choice> choice) {
  const auto quality = choosingQuality_.value_or(PlayerRecordingQuality::normal);
  choosingQuality_.reset();
  if (!choice || choice->file.empty()) return;
  // The player may have gone while the chooser was up.
  if (!captureProvider_.isSurfaceAvailable()) {
    errorMessage.set(surfaceUnavailableText);
    return;
  }
  const auto stopAfter = Text::trimmedWhitespaceAndNewlines(choice->stopAfterText);
  std::optional<double> limit;
  if (!stopAfter.empty()) {
    limit = parseRecordingDuration(stopAfter);
    if (!limit) {
      errorMessage.set(invalidDurationText);
      return;
    }
  }
  automaticStopAfter_ = limit;
  state.set(PlayerRecordingState::preparing);
  errorMessage.set(std::nullopt);
  requiresScreenRecordingPermission.set(false);
  scheduler().post([token = lifetime_.token(), this, quality, file = choice->file] {
    if (!token) return;
    runSetUp(quality, file);
  });
}

void PlayerRecordingController::runSetUp(PlayerRecordingQuality quality, const std::filesystem::path& file) {
  const auto prepared = captureProvider_.prepare(quality);
  if (const auto* failure = std::get_if<RecorderFailure>(&prepared)) {
    failSetUp(file, *failure, FailureOrigin::captureSource);
    return;
  }
  // A write that fails during the recording (a full disk) ends it at once,
  // as a capture failure does; on the writer thread it is only handed on.
  auto onWriteFailure = [token = lifetime_.token(), recording = recordingLifetime_.token(), scheduler = &scheduler(),
                         this](RecorderFailure failure) {
    scheduler->post([token, recording, this, failure = std::move(failure)] {
      if (!token || !recording) return;
      streamDidStop(failure);
    });
  };
  auto created = PlayerCaptureWriter::create(file, std::get<PixelSize>(prepared), std::move(onWriteFailure));
  if (const auto* failure = std::get_if<RecorderFailure>(&created)) {
    failSetUp(file, *failure, FailureOrigin::writer);
    return;
  }
  std::shared_ptr<PlayerCaptureWriter> writer = std::move(std::get<std::unique_ptr<PlayerCaptureWriter>>(created));
  // The state stays `preparing` while the sound server answers, which may
  // take a while.
  captureProvider_.openCapture(
      [token = lifetime_.token(), this, file, writer](RecordingCaptureProvider::OpenedCapture opened) mutable {
        if (!token) return;
        didOpenCapture(file, std::move(writer), std::move(opened));
      });
}

void PlayerRecordingController::didOpenCapture(const std::filesystem::path& file,
                                               std::shared_ptr<PlayerCaptureWriter> writer,
                                               RecordingCaptureProvider::OpenedCapture opened) {
  if (auto* failure = std::get_if<RecorderFailure>(&opened)) {
    // The writer has written no picture, so it deletes its file as it goes.
    writer.reset();
    failSetUp(file, *failure, FailureOrigin::captureSource);
    return;
  }
  auto capture = std::move(std::get<std::unique_ptr<RecordingCapture>>(opened));
  // The handlers feed this recording's writer only; a report of a failure
  // reaches the controller only while this recording lasts.
  capture->start({
      [writer](CapturedVideoFrame frame) { writer->appendVideo(std::move(frame)); },
      [writer](CapturedAudioChunk chunk) { writer->appendAudio(std::move(chunk)); },
      [token = lifetime_.token(), recording = recordingLifetime_.token(), this](RecorderFailure failure) {
        if (!token) return;
        // The capture is released on the way, which it must not see inside
        // its own handler.
        scheduler().post([token, recording, this, failure = std::move(failure)] {
          if (!token || !recording) return;
          streamDidStop(failure);
        });
      },
  });
  capture_ = std::move(capture);
  writer_ = std::move(writer);
  didStartRecording();
}

void PlayerRecordingController::failSetUp(const std::filesystem::path& file, const RecorderFailure& failure,
                                          FailureOrigin origin) {
  // The user agreed to replace an existing file, so a failed start leaves
  // nothing at the address either way.
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  state.set(PlayerRecordingState::idle);
  automaticStopAfter_.reset();
  presentRecordingError(failure, origin);
}

void PlayerRecordingController::presentRecordingError(const RecorderFailure& failure, FailureOrigin origin) {
  // The flag goes first, so that whoever sees the message sees its flag.
  if (origin == FailureOrigin::captureSource && speaksOfPermission(failure.message)) {
    requiresScreenRecordingPermission.set(true);
    errorMessage.set(permissionBlockedText);
  } else {
    requiresScreenRecordingPermission.set(false);
    errorMessage.set(failure.message);
  }
}

void PlayerRecordingController::didStartRecording() {
  state.set(PlayerRecordingState::recording);
  startedAt_ = scheduler().now();
  duration.set(0);
  tickJob_.cancel();
  scheduleTick();
  const auto width = automaticStopAfter_ ? RecordingPanelPort::Width::wide : RecordingPanelPort::Width::narrow;
  panel_.show(width, std::string(labelPrefix) + formatDuration(0), [token = lifetime_.token(), this] {
    if (!token) return;
    stopRecording();
  });
  panelShown_ = true;
}

void PlayerRecordingController::scheduleTick() {
  tickJob_ = scheduler().schedule(tickInterval, [token = lifetime_.token(), this] {
    if (!token) return;
    tick();
  });
}

void PlayerRecordingController::tick() {
  if (!startedAt_) return;
  scheduleTick();
  duration.set(std::chrono::duration<double>(scheduler().now() - *startedAt_).count());
  if (panelShown_) panel_.setText(panelText());
  if (automaticStopAfter_ && *automaticStopAfter_ <= *duration) {
    // Later ticks may queue more stops before this one runs; only the first
    // finds the state `recording`.
    scheduler().post([token = lifetime_.token(), this] {
      if (!token) return;
      stopRecording();
    });
  }
}

std::string PlayerRecordingController::panelText() const {
  std::string text = labelPrefix + formatDuration(*duration);
  if (automaticStopAfter_) {
    // What is left is counted from the whole seconds shown, so that the two
    // times always add up to the limit.
    const double remaining = std::max(0.0, *automaticStopAfter_ - std::floor(*duration));
    text += remainingSeparator + formatDuration(remaining);
  }
  return text;
}

void PlayerRecordingController::stopRecording() {
  if (*state != PlayerRecordingState::recording) return;
  state.set(PlayerRecordingState::stopping);
  if (panelShown_) panel_.hide();
  panelShown_ = false;
  tickJob_.cancel();
  automaticStopAfter_.reset();
  stoppingCapture_ = std::move(capture_);
  scheduler().post([token = lifetime_.token(), recording = recordingLifetime_.token(), this] {
    if (!token) return;
    if (stoppingCapture_) stoppingCapture_->stop();
    stoppingCapture_.reset();
    // A capture failure may have ended this recording meanwhile and taken
    // its writer; then there is nothing left to publish.
    if (!recording || !writer_) return;
    recordingLifetime_.renew();
    finishWriter(std::move(writer_), Publication::announce);
  });
}

void PlayerRecordingController::streamDidStop(const RecorderFailure& failure) {
  if (!isRecording()) return;
  tickJob_.cancel();
  automaticStopAfter_.reset();
  if (panelShown_) panel_.hide();
  panelShown_ = false;
  if (capture_) capture_->stop();
  capture_.reset();
  startedAt_.reset();
  errorMessage.set(failure.message);
  state.set(PlayerRecordingState::idle);
  // The writer is taken here, on the main loop, so that exactly this
  // recording's file is finished even if another recording starts before the
  // writer thread gets to it. The failure is what the user is told.
  recordingLifetime_.renew();
  if (writer_) finishWriter(std::move(writer_), Publication::silent);
}

void PlayerRecordingController::finishWriter(std::shared_ptr<PlayerCaptureWriter> writer, Publication publication) {
  auto* finishing = writer.get();
  finishingWriters_.push_back(std::move(writer));
  // Runs on the writer thread: it only hands the outcome to the main loop.
  finishing->finish([token = lifetime_.token(), scheduler = &scheduler(), this, finishing,
                     publication](PlayerCaptureWriter::Outcome outcome) {
    scheduler->post([token, this, finishing, publication, outcome = std::move(outcome)]() mutable {
      if (!token) return;
      didFinish(finishing, std::move(outcome), publication);
    });
  });
}

void PlayerRecordingController::didFinish(PlayerCaptureWriter* writer, PlayerCaptureWriter::Outcome outcome,
                                          Publication publication) {
  std::erase_if(finishingWriters_, [writer](const auto& finishing) { return finishing.get() == writer; });
  if (publication == Publication::silent) return;
  state.set(PlayerRecordingState::idle);
  startedAt_.reset();
  if (const auto* saved = std::get_if<std::filesystem::path>(&outcome)) {
    lastSavedURL.set(*saved);
  } else {
    errorMessage.set(std::get<RecorderFailure>(outcome).message);
  }
}
