#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glib.h>

#include "recording/RecordingCapture.h"
#include "recording/RecordingCaptureProvider.h"
#include "recording/RecordingDestinationChooser.h"
#include "recording/RecordingPanelPort.h"

// The recorder's ports as a test drives them: a capture that delivers the
// pictures the test hands it, a destination question the test answers, and
// a panel that keeps what it was told. Only for tests that link the
// recording library.

inline constexpr int frameSide = 64;
inline constexpr std::int64_t frameInterval = 33'333;

// A capture that delivers what the test hands it, and counts its stops in
// `stopCount`, which outlives it.
class ScriptedCapture final : public RecordingCapture {
public:
  explicit ScriptedCapture(int& stopCount) : stopCount_(stopCount) {}

  void start(Handlers handlers) override { handlers_ = std::move(handlers); }
  void stop() override { ++stopCount_; }

  // Flat pictures take the encoder a few bytes; noise as many as it may spend.
  enum class Picture { flat, noise };

  void deliverFrames(int count, Picture picture = Picture::flat) {
    for (int index = 0; index < count; ++index) {
      CapturedVideoFrame frame;
      frame.width = frameSide;
      frame.height = frameSide;
      frame.stride = frameSide * 4;
      frame.pixels.assign(frame.stride * frameSide, 200);
      if (picture == Picture::noise) {
        for (auto& byte : frame.pixels) {
          noise_ = noise_ * 1'103'515'245U + 12'345U;
          byte = static_cast<std::uint8_t>(noise_ >> 24);
        }
      }
      frame.time = nextTime_;
      nextTime_ += frameInterval;
      handlers_.onVideo(std::move(frame));
    }
  }
  void fail(const std::string& message) { handlers_.onError({RecorderError::playerWindowNotFound, message}); }

private:
  int& stopCount_;
  Handlers handlers_;
  std::int64_t nextTime_ = g_get_monotonic_time();
  std::uint32_t noise_ = 1;
};

class ScriptedCaptureProvider final : public RecordingCaptureProvider {
public:
  bool isSurfaceAvailable() override { return surfaceAvailable; }
  std::variant<PixelSize, RecorderFailure> prepare(PlayerRecordingQuality quality) override {
    preparedQualities.push_back(quality);
    if (prepareFailure) return *prepareFailure;
    return PixelSize{frameSide, frameSide};
  }
  // Answers inside the call, or with `answersLater` once the test calls
  // answerOpen().
  void openCapture(std::function<void(OpenedCapture)> done) override {
    pendingOpen_ = std::move(done);
    if (!answersLater) answerOpen();
  }
  void answerOpen() {
    auto done = std::move(pendingOpen_);
    pendingOpen_ = nullptr;
    if (openFailure) {
      done(*openFailure);
      return;
    }
    auto capture = std::make_unique<ScriptedCapture>(stopCount);
    captures.push_back(capture.get());
    done(std::move(capture));
  }
  bool isOpening() const { return static_cast<bool>(pendingOpen_); }

  bool surfaceAvailable = true;
  std::optional<RecorderFailure> prepareFailure;
  std::optional<RecorderFailure> openFailure;
  bool answersLater = false;
  std::vector<PlayerRecordingQuality> preparedQualities;
  int stopCount = 0;
  // Owned by the controller while it records.
  std::vector<ScriptedCapture*> captures;

private:
  std::function<void(OpenedCapture)> pendingOpen_;
};

// Keeps the question open until the test answers it.
class ScriptedDestinationChooser final : public RecordingDestinationChooser {
public:
  void choose(const std::string& proposedName, Answer answer) override {
    proposedNames.push_back(proposedName);
    pending_ = std::move(answer);
  }
  void answer(std::optional<Choice> choice) {
    auto pending = std::move(pending_);
    pending_ = nullptr;
    pending(std::move(choice));
  }
  bool isAsking() const { return static_cast<bool>(pending_); }

  std::vector<std::string> proposedNames;

private:
  Answer pending_;
};

class ScriptedPanel final : public RecordingPanelPort {
public:
  void show(Width width, const std::string& text, std::function<void()> onStop) override {
    shownWidths.push_back(width);
    texts.push_back(text);
    onStop_ = std::move(onStop);
    isShown = true;
  }
  void setText(const std::string& text) override { texts.push_back(text); }
  void hide() override {
    isShown = false;
    onStop_ = nullptr;
  }
  void pressStop() { onStop_(); }

  bool isShown = false;
  std::vector<Width> shownWidths;
  std::vector<std::string> texts;

private:
  std::function<void()> onStop_;
};
