#pragma once

#include <memory>
#include <string>

// A web-list entry's time said relative to now, in the short style of the
// user's language ("5 min. ago", "in 2 days"), the unit picked by the
// distance: seconds, minutes, hours, days, weeks, months, years. Made once
// and reused for every row. Main thread only.
class SnifferRelativeTime {
public:
  SnifferRelativeTime();
  ~SnifferRelativeTime();
  SnifferRelativeTime(const SnifferRelativeTime&) = delete;
  SnifferRelativeTime& operator=(const SnifferRelativeTime&) = delete;

  // `time` and `now` in seconds on one clock; empty when ICU cannot say it.
  std::string text(double time, double now) const;

private:
  // ICU's formatter; ICU stays out of this header.
  struct Formatter;
  std::unique_ptr<Formatter> formatter_;
};
