/*
 * Offers the player surface inside one window as a capture source, in two steps. prepare() works
 * out a setup and keeps it; openCapture() copies that setup, connects to the system audio on a
 * worker and then builds the source, so it needs a successful prepare() first. Pending callbacks
 * hold a lifetime token, and once that is dead `done` is not called at all.
 */
#include "recording/MainWindowCaptureProvider.h"

#include <gdk/gdk.h>

#include "recording/SystemAudioCapture.h"
#include "recording/WindowRecordingCapture.h"

bool MainWindowCaptureProvider::isSurfaceAvailable() {
  auto* surface = registry_.surface();
  if (!surface || !window_.get_mapped()) return false;
  const auto gdkSurface = window_.get_surface();
  if (!gdkSurface) return false;
  GdkSurface* native = gdkSurface->gobj();
  // A mapped window can still be minimized. The type check comes first because the state call
  // accepts only a GdkToplevel.
  if (GDK_IS_TOPLEVEL(native) && (gdk_toplevel_get_state(GDK_TOPLEVEL(native)) & GDK_TOPLEVEL_STATE_MINIMIZED)) {
    return false;
  }
  // A view that is detached or sits in another window has a different root, so it counts as
  // unavailable.
  return surface->recordingView().get_root() == &window_;
}

std::variant<PixelSize, RecorderFailure> MainWindowCaptureProvider::prepare(PlayerRecordingQuality quality) {
  // Cleared first, so that after a failed prepare() openCapture() cannot pick up an older setup.
  setup_.reset();
  auto* surface = registry_.surface();
  if (!surface) return RecorderFailure::of(RecorderError::playerWindowNotFound);
  auto prepared = prepareCapture(window_, *surface, quality);
  if (auto* failure = std::get_if<RecorderFailure>(&prepared)) return std::move(*failure);
  setup_ = std::get<CaptureSetup>(prepared);
  return setup_->output;
}

void MainWindowCaptureProvider::openCapture(std::function<void(OpenedCapture)> done) {
  if (!setup_) {
    scheduler_.post([token = lifetime_.token(), done = std::move(done)] {
      if (token) done(RecorderFailure::of(RecorderError::playerWindowNotFound));
    });
    return;
  }
  // Connecting waits for the sound server's answers, which a busy or stopped
  // server gives late: never on the main loop.
  scheduler_.runInBackground([] { return SystemAudioCapture::open(); },
                             [token = lifetime_.token(), this, setup = *setup_,
                              done = std::move(done)](SystemAudioCapture::Opened audio) {
                               // A stream opened too late is closed as it goes.
                               if (!token) return;
                               // `setup` is the copy taken when openCapture() was called; a
                               // prepare() made while connecting does not change it.
                               auto opened = CaptureSource::create(window_, registry_, setup, std::move(audio));
                               if (auto* failure = std::get_if<RecorderFailure>(&opened)) {
                                 done(std::move(*failure));
                                 return;
                               }
                               done(std::make_unique<WindowRecordingCapture>(
                                   std::move(std::get<std::unique_ptr<CaptureSource>>(opened))));
                             });
}
