#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "V3E8Vadazoz/engine/DetectedStream.h"

// The texts the detected-streams pane shows that need no display.

// "Downloaded in N sec", "… M min" or "… M min S sec" for a finished
// download that took `seconds`, rounded half away from zero; never under
// 1 sec, and no hours (minutes go past 59). Nothing for a value that is not
// finite or is negative.
std::optional<std::string> formattedDownloadDuration(double seconds);

// The stream's resolution, bandwidth (" bps") and codecs, those present,
// joined by " · "; empty when none is.
std::string detectedStreamDetails(const DetectedStream& stream);

// A detection time as the user's language writes a medium date with a
// short time ("Jan 2, 2027, 10:15 PM"), in the local time zone. One
// formatter serves every row; the texts of the last few times are kept, as
// a list shows few distinct ones. Main thread only.
class DetectionDateText {
public:
  DetectionDateText();
  ~DetectionDateText();
  DetectionDateText(const DetectionDateText&) = delete;
  DetectionDateText& operator=(const DetectionDateText&) = delete;

  // The one of the process, made on first use.
  static DetectionDateText& shared();

  // Empty when ICU cannot say it.
  std::string text(std::chrono::system_clock::time_point time);

private:
  // ICU's formatter; ICU stays out of this header.
  struct Formatter;
  std::unique_ptr<Formatter> formatter_;
};
