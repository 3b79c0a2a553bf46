#pragma once

#include <string>

// The control bar's time texts: minutes and seconds, "%02d:%02d", with no
// hour field (the minutes count on past 59). Locale-free; any thread.
namespace PlayerTimeText {

// `seconds` as "MM:SS"; "00:00" for a value that is not finite, is below 0,
// or whose whole seconds do not fit a signed 64-bit integer.
std::string time(double seconds);

// The remaining time: U+2212 MINUS SIGN and the time of `duration` minus
// `currentTime`, or of 0 when the current time is past the end.
std::string remaining(double currentTime, double duration);

}  // namespace PlayerTimeText
