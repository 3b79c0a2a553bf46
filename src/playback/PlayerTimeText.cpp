/*
 * Floors seconds to whole ones and writes minutes and leftover seconds through one zero-padding
 * helper; the remaining time goes through the same function.
 */
#include "playback/PlayerTimeText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// 2^63: the first value whose whole seconds no longer fit std::int64_t.
constexpr double firstUnrepresentableSeconds = 9223372036854775808.0;

void appendTwoDigits(std::string& text, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ptr - digits < 2) text += '0';
  text.append(digits, result.ptr);
}

}  // namespace

namespace PlayerTimeText {

std::string time(double seconds) {
  // Must precede the cast below, which is undefined for NaN or a value out of range.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= firstUnrepresentableSeconds) return "00:00";
  const auto whole = static_cast<std::int64_t>(std::floor(seconds));
  std::string text;
  // 3725.9 floors to 3725, giving 62 here and 5 below: "62:05".
  appendTwoDigits(text, whole / 60);
  text += ':';
  appendTwoDigits(text, whole % 60);
  return text;
}

std::string remaining(double currentTime, double duration) {
  const double left = duration - currentTime;
  return "\u2212" + time(left < 0 ? 0 : left);
}

}  // namespace PlayerTimeText
