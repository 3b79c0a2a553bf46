/*
 * Hands the video, audio and error handlers on to the source.
 */
#include "recording/WindowRecordingCapture.h"

#include <utility>

void WindowRecordingCapture::start(Handlers handlers) {
  source_->start({std::move(handlers.onVideo), std::move(handlers.onAudio), std::move(handlers.onError)});
}
