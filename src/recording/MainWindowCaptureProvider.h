#pragma once

#include <optional>

#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "recording/CaptureSetup.h"
#include "recording/RecordingCaptureProvider.h"
#include "toolkit/PlayerSurfaceRegistry.h"

// The app's provider: the player surface of `registry`, recorded from
// `window`, Velmora's main window. The sound server is connected to on a
// worker thread of `scheduler`. Main thread only; the window and the
// registry must outlive it.
class MainWindowCaptureProvider final : public RecordingCaptureProvider {
public:
  MainWindowCaptureProvider(Gtk::Window& window, PlayerSurfaceRegistry& registry,
                            Scheduler& scheduler = Scheduler::main())
      : window_(window), registry_(registry), scheduler_(scheduler) {}

  bool isSurfaceAvailable() override;
  std::variant<PixelSize, RecorderFailure> prepare(PlayerRecordingQuality quality) override;
  void openCapture(std::function<void(OpenedCapture)> done) override;

private:
  Gtk::Window& window_;
  PlayerSurfaceRegistry& registry_;
  Scheduler& scheduler_;
  std::optional<CaptureSetup> setup_;
  Lifetime lifetime_;
};
