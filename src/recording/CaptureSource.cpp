/*
 * Joins two feeds, window pictures and system sound, under one start, one stop and one error path.
 * A sound stream that failed to open ends creation before any object exists. While running,
 * pictures and sound go from their producers straight to the caller's handlers; an error from
 * either reaches fail() on the main loop, which stops both before it reports.
 */
#include "recording/CaptureSource.h"

#include "platform/Scheduler.h"

std::variant<std::unique_ptr<CaptureSource>, RecorderFailure> CaptureSource::create(Gtk::Window& window,
                                                                                    PlayerSurfaceRegistry& registry,
                                                                                    const CaptureSetup& setup) {
  return create(window, registry, setup, SystemAudioCapture::open());
}

std::variant<std::unique_ptr<CaptureSource>, RecorderFailure> CaptureSource::create(Gtk::Window& window,
                                                                                    PlayerSurfaceRegistry& registry,
                                                                                    const CaptureSetup& setup,
                                                                                    SystemAudioCapture::Opened audio) {
  if (auto* message = std::get_if<std::string>(&audio)) {
    return RecorderFailure{RecorderError::playerWindowNotFound, *message};
  }
  return std::make_unique<CaptureSource>(
      Key{}, window, registry, setup, std::move(std::get<std::unique_ptr<SystemAudioCapture>>(audio)));
}

CaptureSource::CaptureSource(Key, Gtk::Window& window, PlayerSurfaceRegistry& registry, const CaptureSetup& setup,
                             std::unique_ptr<SystemAudioCapture> audio)
    : pictures_(window, registry, setup), audio_(std::move(audio)) {}

CaptureSource::~CaptureSource() { stop(); }

void CaptureSource::start(Handlers handlers) {
  onError_ = std::move(handlers.onError);
  // Copied into the posted error, which may still be queued when stop() renews the lifetime; the
  // token check then returns before the source is touched.
  auto token = lifetime_.token();
  audio_->start(std::move(handlers.onAudio), [this, token](std::string message) {
    // On the audio thread: only the main loop may stop the source.
    Scheduler::main().post([this, token, message = std::move(message)] {
      if (!token) return;
      fail(RecorderFailure{RecorderError::playerWindowNotFound, message});
    });
  });
  pictures_.start(std::move(handlers.onVideo),
                  [this] { fail(RecorderFailure::of(RecorderError::playerWindowNotFound)); });
}

void CaptureSource::stop() {
  pictures_.stop();
  audio_->stop();
  lifetime_.renew();
}

void CaptureSource::fail(RecorderFailure failure) {
  // Held in a local so that the handler stays alive through its own call, whatever happens to
  // onError_ meanwhile. No member is used after the call.
  auto onError = std::move(onError_);
  stop();
  if (onError) onError(std::move(failure));
}
