/*
 * Turns a download failure code into the fixed sentence that DownloadJob hands to its finish
 * callback, unless the job was cancelled, in which case the sentence is dropped.
 */
#include "V3E8Vadazoz/download/DownloadError.h"

std::string userText(DownloadError error) {
  switch (error) {
    case DownloadError::invalidPlaylist: return "This URL is not a valid M3U8 playlist.";
    case DownloadError::noSegments: return "No downloadable video segments were found.";
    case DownloadError::encryptedStream: return "Encrypted or DRM-protected HLS streams cannot be downloaded.";
    case DownloadError::byteRangeUnsupported: return "This byte-range HLS format is not supported yet.";
    case DownloadError::serverRejected: return "The stream server rejected the download request.";
    case DownloadError::cannotCreateDestination:
      return "The selected download folder is no longer available. Choose another Save Folder.";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; with no default
  // label, compilers can warn when a new enumerator lacks a case.
  return "An unknown error occurred.";
}
