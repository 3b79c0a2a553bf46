/*
 * Gives a recording its pictures from the player surface currently in the registry. Preparing
 * works out the capture setup and reports its output size; opening then builds the capture from
 * that stored setup, so it has to come second.
 */
#include "recording/MainWindowCaptureProvider.h"

#include <gdk/gdk.h>

#include "recording/WindowRecordingCapture.h"

bool MainWindowCaptureProvider::isSurfaceAvailable() {
  auto* surface = registry_.surface();
  if (!surface || !window_.get_mapped()) return false;
  const auto gdkSurface = window_.get_surface();
  if (!gdkSurface) return false;
  GdkSurface* native = gdkSurface->gobj();
  if (GDK_IS_TOPLEVEL(native) && (gdk_toplevel_get_state(GDK_TOPLEVEL(native)) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
    return false;
  }
  // A registered surface may sit under another root, and only one inside this window counts.
  return surface->recordingView().get_root() == &window_;
}

std::variant<PixelSize, RecorderFailure> MainWindowCaptureProvider::prepare(PlayerRecordingQuality quality) {
  // Dropped first, so that after a failed prepare openCapture() refuses instead of using the
  // previous setup.
  setup_.reset();
  auto* surface = registry_.surface();
  if (!surface) return RecorderFailure::of(RecorderError::playerWindowNotFound);
  auto prepared = prepareCapture(window_, *surface, quality);
  if (auto* failure = std::get_if<RecorderFailure>(&prepared)) return std::move(*failure);
  setup_ = std::get<CaptureSetup>(prepared);
  return setup_->output;
}

std::variant<std::unique_ptr<RecordingCapture>, RecorderFailure> MainWindowCaptureProvider::openCapture() {
  if (!setup_) return RecorderFailure::of(RecorderError::playerWindowNotFound);
  auto opened = CaptureSource::create(window_, *setup_);
  if (auto* failure = std::get_if<RecorderFailure>(&opened)) return std::move(*failure);
  return std::make_unique<WindowRecordingCapture>(std::move(std::get<std::unique_ptr<CaptureSource>>(opened)));
}
