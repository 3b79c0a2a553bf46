#pragma once

#include <string>
#include <string_view>

// What can stop a recording from starting or from being saved, each with the
// sentence the user reads.
enum class RecorderError {
  playerWindowNotFound,
  playerDisplayNotFound,
  invalidCaptureArea,
  writerConfigurationFailed,
  noFramesCaptured,
};

std::string_view recorderErrorText(RecorderError error);

// A failure as the recorder reports it: one of its own errors, or a sentence
// from below with `error` set to the closest case: writerConfigurationFailed
// for file and encoder errors, playerWindowNotFound for the capture source
// (the sound server, the window going away). Only capture-source sentences
// may speak of permissions; a file's "Permission denied" is not one.
struct RecorderFailure {
  RecorderError error = RecorderError::writerConfigurationFailed;
  std::string message;

  static RecorderFailure of(RecorderError error) { return {error, std::string(recorderErrorText(error))}; }
};
