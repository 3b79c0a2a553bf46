#pragma once

#include <optional>

#include <gtkmm/window.h>

#include "recording/CaptureSetup.h"
#include "recording/RecordingCaptureProvider.h"
#include "toolkit/PlayerSurfaceRegistry.h"

// The app's provider: the player surface of `registry`, recorded from
// `window`, Velmora's main window. Main thread only; the window and the
// registry must outlive it.
class MainWindowCaptureProvider final : public RecordingCaptureProvider {
public:
  MainWindowCaptureProvider(Gtk::Window& window, PlayerSurfaceRegistry& registry)
      : window_(window), registry_(registry) {}

  bool isSurfaceAvailable() override;
  std::variant<PixelSize, RecorderFailure> prepare(PlayerRecordingQuality quality) override;
  std::variant<std::unique_ptr<RecordingCapture>, RecorderFailure> openCapture() override;

private:
  Gtk::Window& window_;
  PlayerSurfaceRegistry& registry_;
  std::optional<CaptureSetup> setup_;
};
