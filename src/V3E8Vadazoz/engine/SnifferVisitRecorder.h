#pragma once

#include <optional>
#include <string>

// Where a finder tab records the pages it visited: the saved-website store's
// history. Main thread only.
class SnifferVisitRecorder {
public:
  virtual ~SnifferVisitRecorder() = default;

  // A load of `urlString` (an http or https address, as the page reports it)
  // ended, finished, failed or cancelled; `title` is the tab's page title
  // when it has one.
  virtual void recordVisit(const std::string& urlString, const std::optional<std::string>& title) = 0;
};
