#include "V3E8Vadazoz/engine/SnifferRelativeTime.h"

#include <cmath>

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

}  // namespace

struct SnifferRelativeTime::Formatter {
  explicit Formatter(UErrorCode& status)
      : formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status) {}
  icu::RelativeDateTimeFormatter formatter;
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
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString shown;
  formatter_->formatter.formatNumeric(count, unit, shown, status);
  if (U_FAILURE(status)) return {};
  std::string text;
  shown.toUTF8String(text);
  return text;
}
