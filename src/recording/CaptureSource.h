#pragma once

#include <functional>
#include <memory>
#include <variant>

#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "recording/CaptureSetup.h"
#include "recording/CapturedAudioChunk.h"
#include "recording/CapturedVideoFrame.h"
#include "recording/RecorderError.h"
#include "recording/SystemAudioCapture.h"
#include "recording/WindowFramePump.h"

// What a recording captures: pictures of the capture area of the window
// (on the main loop; read from the player registered in the registry where
// it alone shows the area) and the system sound (on the audio capture
// thread). Created, started and stopped on the main thread; the window and
// the registry must outlive the source.
class CaptureSource {
  // Only the class's own factory can make the key, so only it constructs one
  // (std::make_unique needs a public constructor).
  struct Key {
    explicit Key() = default;
  };

public:
  struct Handlers {
    // Main loop; must return quickly.
    std::function<void(CapturedVideoFrame)> onVideo;
    // Audio capture thread; must not block (PlayerCaptureWriter::appendAudio).
    std::function<void(CapturedAudioChunk)> onAudio;
    // Main loop, at most once: the window was hidden or went away, or the
    // sound could not be read. Capture has stopped when it runs.
    std::function<void(RecorderFailure)> onError;
  };

  // Connects to the sound server, waiting for its answers (see
  // SystemAudioCapture::open); without one, its sentence (as a
  // playerWindowNotFound failure: the capture could not start).
  static std::variant<std::unique_ptr<CaptureSource>, RecorderFailure> create(Gtk::Window& window,
                                                                              PlayerSurfaceRegistry& registry,
                                                                              const CaptureSetup& setup);
  // The same with the sound stream opened already, on another thread.
  static std::variant<std::unique_ptr<CaptureSource>, RecorderFailure> create(Gtk::Window& window,
                                                                              PlayerSurfaceRegistry& registry,
                                                                              const CaptureSetup& setup,
                                                                              SystemAudioCapture::Opened audio);
  // For the factory only (see Key).
  CaptureSource(Key, Gtk::Window& window, PlayerSurfaceRegistry& registry, const CaptureSetup& setup,
                std::unique_ptr<SystemAudioCapture> audio);
  CaptureSource(const CaptureSource&) = delete;
  CaptureSource& operator=(const CaptureSource&) = delete;
  ~CaptureSource();

  void start(Handlers handlers);
  // No handler runs once this returns.
  void stop();

private:
  void fail(RecorderFailure failure);

  WindowFramePump pictures_;
  std::unique_ptr<SystemAudioCapture> audio_;
  std::function<void(RecorderFailure)> onError_;
  Lifetime lifetime_;
};
