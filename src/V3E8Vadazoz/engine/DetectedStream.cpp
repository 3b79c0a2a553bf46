/*
 * Turns a stream's kind into its text and back; the way back compares against the texts of the way
 * there, so each text is spelled in one place.
 */
#include "V3E8Vadazoz/engine/DetectedStream.h"

std::string_view DetectedStream::rawValue(StreamType type) {
  switch (type) {
    case StreamType::master:
      return "master";
    case StreamType::variant:
      return "variant";
    case StreamType::unknown:
      break;
  }
  return "unknown";
}

std::optional<DetectedStream::StreamType> DetectedStream::streamType(std::string_view rawValue) {
  for (const StreamType type : {StreamType::master, StreamType::variant, StreamType::unknown}) {
    if (rawValue == DetectedStream::rawValue(type)) return type;
  }
  return std::nullopt;
}
