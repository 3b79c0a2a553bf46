#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <variant>

#include <gtest/gtest.h>

#include "recording/PlayerCaptureWriter.h"

// Making and finishing the recorder's writer in tests. Only for tests that
// link the recording library.

// The writer for `path`, or null after failing the test.
inline std::unique_ptr<PlayerCaptureWriter> createWriter(const std::filesystem::path& path, PixelSize size) {
  auto created = PlayerCaptureWriter::create(path, size);
  if (auto* failure = std::get_if<RecorderFailure>(&created)) {
    ADD_FAILURE() << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<PlayerCaptureWriter>>(created));
}

// Finishes `writer` and waits for its outcome.
inline PlayerCaptureWriter::Outcome finishAndWait(PlayerCaptureWriter& writer) {
  std::promise<PlayerCaptureWriter::Outcome> promise;
  auto future = promise.get_future();
  writer.finish([&promise](PlayerCaptureWriter::Outcome outcome) { promise.set_value(std::move(outcome)); });
  // Only a safety net against a hang.
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the writer did not finish";
    return RecorderFailure::of(RecorderError::writerConfigurationFailed);
  }
  return future.get();
}
