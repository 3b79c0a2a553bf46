/*
 * Gives each recorder error its fixed sentence for the user; the returned views point at string
 * literals, so they stay valid for the whole run.
 */
#include "recording/RecorderError.h"

std::string_view recorderErrorText(RecorderError error) {
  switch (error) {
    case RecorderError::playerWindowNotFound: return "The Velmora window could not be captured.";
    case RecorderError::playerDisplayNotFound: return "The display containing Velmora could not be captured.";
    case RecorderError::invalidCaptureArea: return "The video capture area is invalid.";
    case RecorderError::writerConfigurationFailed: return "The MP4 recording writer could not be configured.";
    case RecorderError::noFramesCaptured: return "No video frames were captured.";
  }
  // Reached when the value matches no enumerator, which a cast can produce.
  return "The MP4 recording writer could not be configured.";
}
