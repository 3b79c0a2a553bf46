/*
 * Writes the pane's texts: a download's duration, a stream's details and a detection's date. The
 * first two are computed afresh from their arguments, while dates go through one ICU formatter and
 * a bounded cache keyed by minute.
 */
#include "V3E8Vadazoz/engine/DetectedStreamTexts.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

std::optional<std::string> formattedDownloadDuration(double seconds) {
  // Past this a duration is not one a download took; it would only overflow.
  constexpr double longest = 1e12;
  // Checked before the cast, as converting a double outside the integer's range is undefined. A
  // value such as -0.4 is refused here rather than rounded to zero.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > longest) return std::nullopt;
  const auto total = static_cast<std::int64_t>(std::round(seconds));
  const std::int64_t minutes = total / 60;
  const std::int64_t rest = total - 60 * minutes;
  // The unit is chosen after rounding: 59.6 becomes 60 and reads "1 min", 125 reads "2 min 5 sec",
  // and 0.2 rounds to 0 but reads "1 sec".
  if (total < 60) return "Downloaded in " + std::to_string(rest < 1 ? 1 : rest) + " sec";
  if (rest < 1) return "Downloaded in " + std::to_string(minutes) + " min";
  return "Downloaded in " + std::to_string(minutes) + " min " + std::to_string(rest) + " sec";
}

std::string detectedStreamDetails(const DetectedStream& stream) {
  std::vector<std::string> parts;
  if (stream.resolution) parts.push_back(*stream.resolution);
  if (stream.bandwidth) parts.push_back(std::to_string(*stream.bandwidth) + " bps");
  if (stream.codecs) parts.push_back(*stream.codecs);
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += " \u00B7 ";
    text += part;
  }
  return text;
}

struct DetectionDateText::Formatter {
  std::unique_ptr<icu::DateFormat> format;
  // Texts by time in milliseconds, the oldest dropped past a bound.
  std::map<std::int64_t, std::string> texts;
};

DetectionDateText::DetectionDateText() {
  auto formatter = std::make_unique<Formatter>();
  formatter->format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                                  icu::DateFormat::kShort, icu::Locale::getDefault()));
  // Without a usable format formatter_ stays null, which is what text() tests before it answers
  // with an empty string.
  if (formatter->format) formatter_ = std::move(formatter);
}

// Defined here, where Formatter is complete, as unique_ptr needs that to delete it.
DetectionDateText::~DetectionDateText() = default;

DetectionDateText& DetectionDateText::shared() {
  // Never deleted, so it stays usable while other static objects are destroyed at exit.
  static DetectionDateText* text = new DetectionDateText();
  return *text;
}

std::string DetectionDateText::text(std::chrono::system_clock::time_point time) {
  if (!formatter_) return {};
  constexpr std::size_t keptTexts = 512;
  const std::int64_t milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // The text changes once a minute at most.
  const std::int64_t minute = milliseconds - milliseconds % 60000;
  if (const auto known = formatter_->texts.find(minute); known != formatter_->texts.end()) return known->second;
  icu::UnicodeString written;
  formatter_->format->format(static_cast<UDate>(milliseconds), written);
  std::string text;
  written.toUTF8String(text);
  // The map is ordered by time, so the first element is the earliest minute, not the one stored
  // first.
  if (formatter_->texts.size() >= keptTexts) formatter_->texts.erase(formatter_->texts.begin());
  formatter_->texts.emplace(minute, text);
  return text;
}
