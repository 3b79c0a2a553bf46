#include "V3E8Vadazoz/engine/SnifferRelativeTime.h"

#include <cmath>
#include <map>
#include <utility>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace {

struct Unit {
  double seconds;
  URelativeDateTimeUnit unit;
};
// Each unit is used from its own length up to the next one's.
constexpr Unit units[] = {
    {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},          {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
};

constexpr std::size_t maximumKeptTexts = 1024;

}  // namespace

struct SnifferRelativeTime::Formatter {
  explicit Formatter(UErrorCode& status)
      : formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status) {}
  icu::RelativeDateTimeFormatter formatter;
  // The texts made so far, by unit and count.
  std::map<std::pair<int, double>, std::string> texts;
};

SnifferRelativeTime::SnifferRelativeTime() {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<Formatter>(status);
  if (U_SUCCESS(status)) formatter_ = std::move(formatter);
}

SnifferRelativeTime::~SnifferRelativeTime() = default;

std::string SnifferRelativeTime::text(double time, double now) const {
  if (!formatter_ || !std::isfinite(time) || !std::isfinite(now)) return {};
  const double offset = time - now;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  double length = 1;
  for (const Unit& candidate : units) {
    if (std::fabs(offset) >= candidate.seconds) {
      unit = candidate.unit;
      length = candidate.seconds;
      break;
    }
  }
  // Whole units, toward zero: 90 minutes ago is "1 hr. ago".
  const double count = std::trunc(offset / length);
  // A list shows few distinct texts, and ICU takes long to make one.
  const auto key = std::make_pair(static_cast<int>(unit), count);
  if (const auto known = formatter_->texts.find(key); known != formatter_->texts.end()) return known->second;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString shown;
  formatter_->formatter.formatNumeric(count, unit, shown, status);
  if (U_FAILURE(status)) return {};
  std::string text;
  shown.toUTF8String(text);
  // Counts above a unit's next one never occur but in years, so the texts
  // kept stay a few hundred.
  if (formatter_->texts.size() < maximumKeptTexts) formatter_->texts.emplace(key, text);
  return text;
}
