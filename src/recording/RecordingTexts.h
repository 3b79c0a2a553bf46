#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The recorder's texts: the stop-after limit as typed, times on the recording
// panel, and the date in a proposed file name. Safe on any thread; none
// depends on the process's numeric locale.

// The limit in seconds that a trimmed, non-empty stop-after text names, such
// as "30m", "1,5 H" or "2 hours"; nothing for a bare number, an unknown unit,
// or a limit outside 1 second to 999 hours.
std::optional<double> parseRecordingDuration(std::string_view text);

// Whole seconds as "mm:ss", or "h:mm:ss" from an hour on; "00:00" below 0.
std::string formatDuration(double seconds);

// The local date and time as "yyyy-MM-dd HH-mm-ss", with ASCII digits and the
// Gregorian year, fit for a file name.
std::string timestamp();
std::string timestamp(std::time_t moment);
