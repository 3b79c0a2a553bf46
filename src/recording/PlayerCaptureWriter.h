#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "recording/CaptureEncoder.h"

// Writes one recording, in real time, into an MP4 file on a thread of its
// own (the writer thread): the capture source hands it pictures on the main
// loop and the audio capture hands it sound on its thread, and neither ever
// waits. What the writer cannot take at once is dropped: a picture when 6 are
// waiting, sound when about half a second is waiting.
//
// Created on the main thread before capture starts; append from any thread;
// finish once, from any thread. The completion runs on the writer thread and
// must only hand the outcome on (Scheduler::post): it must not destroy the
// writer. Destroying a writer that was never finished finishes it (or, with
// no frame written, deletes the file) and waits for the writer thread.
class PlayerCaptureWriter {
  // Only the class's own factory can make the key, so only it constructs one
  // (std::make_unique needs a public constructor).
  struct Key {
    explicit Key() = default;
  };

public:
  using Outcome = CaptureEncoder::Outcome;
  using Completion = std::function<void(Outcome)>;
  // Runs on the writer thread, at most once, when encoding or writing fails
  // while the recording goes on (a full disk); it must only hand the failure
  // on.
  // Nothing more is written; finish() still closes the file, which keeps
  // what was written before.
  using FailureHandler = std::function<void(RecorderFailure)>;

  static constexpr int videoQueueLimit = 6;
  static constexpr int audioQueueLimit = CapturedAudioChunk::sampleRate / 2;

  // Removes a file at `path`, creates the file with its header and starts the
  // writer thread. Errors of files and encoders carry their own sentence.
  static std::variant<std::unique_ptr<PlayerCaptureWriter>, RecorderFailure> create(
      const std::filesystem::path& path, PixelSize size, FailureHandler onFailure = nullptr);

  // For the factory only (see Key).
  PlayerCaptureWriter(Key, std::filesystem::path path, PixelSize size, std::unique_ptr<CaptureEncoder> encoder,
                      FailureHandler onFailure);
  PlayerCaptureWriter(const PlayerCaptureWriter&) = delete;
  PlayerCaptureWriter& operator=(const PlayerCaptureWriter&) = delete;
  ~PlayerCaptureWriter();

  const std::filesystem::path& outputPath() const { return path_; }
  PixelSize size() const { return size_; }

  // Any thread; returns at once. Ignored after finish().
  void appendVideo(CapturedVideoFrame frame);
  void appendAudio(CapturedAudioChunk chunk);

  // Any thread, once (later calls are ignored): what is queued is still
  // written, then the file is completed. The outcome is the saved path, or
  // noFramesCaptured with the file deleted when no picture arrived, or the
  // first error.
  void finish(Completion completion);

private:
  using Item = std::variant<CapturedVideoFrame, CapturedAudioChunk>;

  // The writer thread's loop.
  void run();

  const std::filesystem::path path_;
  const PixelSize size_;
  // Used only on the writer thread once it runs.
  std::unique_ptr<CaptureEncoder> encoder_;
  FailureHandler onFailure_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  int queuedFrames_ = 0;
  int queuedAudioSamples_ = 0;
  bool audioDropped_ = false;
  bool finishing_ = false;
  Completion completion_;

  std::thread thread_;
};
