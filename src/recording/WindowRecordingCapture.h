#pragma once

#include <memory>

#include "recording/CaptureSource.h"
#include "recording/RecordingCapture.h"

// The app's capture: the window's own render and the system sound, through
// a CaptureSource. Main thread only; the window must outlive it.
class WindowRecordingCapture final : public RecordingCapture {
public:
  explicit WindowRecordingCapture(std::unique_ptr<CaptureSource> source) : source_(std::move(source)) {}

  void start(Handlers handlers) override;
  void stop() override { source_->stop(); }

private:
  std::unique_ptr<CaptureSource> source_;
};
