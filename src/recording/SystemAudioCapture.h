#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "recording/CapturedAudioChunk.h"

struct pa_simple;

// Records what the computer plays: the monitor of the default sound output
// (@DEFAULT_MONITOR@), through the PulseAudio protocol, which PipeWire's
// pulse server speaks too. Sound arrives in chunks of about 20 ms, stamped
// with the monotonic clock at which they played.
class SystemAudioCapture {
  // Only the class's own factory can make the key, so only it constructs one
  // (std::make_unique needs a public constructor).
  struct Key {
    explicit Key() = default;
  };
  struct StreamDeleter {
    void operator()(pa_simple* stream) const;
  };

public:
  // Run on the capture thread: they must only hand the chunk or the sentence
  // on (to a PlayerCaptureWriter, or Scheduler::post), never block, and never
  // destroy the capture.
  using ChunkHandler = std::function<void(CapturedAudioChunk)>;
  // At most once, when reading fails; the thread then ends.
  using ErrorHandler = std::function<void(std::string)>;

  using Opened = std::variant<std::unique_ptr<SystemAudioCapture>, std::string>;
  // Connects to the sound server and opens the recording stream. It waits
  // while the server answers, which a busy or stopped one may take long to
  // do: call it off the main loop. Without a sound server, an English
  // sentence saying so.
  static Opened open();

  // For the factory only (see Key).
  SystemAudioCapture(Key, std::unique_ptr<pa_simple, StreamDeleter> stream);
  SystemAudioCapture(const SystemAudioCapture&) = delete;
  SystemAudioCapture& operator=(const SystemAudioCapture&) = delete;
  // Stops the capture thread and waits for it.
  ~SystemAudioCapture();

  // Starts the capture thread, once. Called on the thread that owns the
  // capture, as is stop().
  void start(ChunkHandler onChunk, ErrorHandler onError);
  // Ends the capture thread; no handler runs once this returns.
  void stop();

private:
  void run(const ChunkHandler& onChunk, const ErrorHandler& onError);

  std::unique_ptr<pa_simple, StreamDeleter> stream_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};
