#pragma once

#include <string>

// Why a download could not be made, with the sentence the user reads.
enum class DownloadError {
  invalidPlaylist,
  noSegments,
  encryptedStream,
  byteRangeUnsupported,
  serverRejected,
  cannotCreateDestination,
};

std::string userText(DownloadError error);
