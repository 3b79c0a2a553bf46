#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocalizedSearchFolding.h"

// The block list's search: which domains hold the search text, ignoring
// case by the user's language, in list order. Each domain is folded once,
// when the list changes, so a keystroke folds only the search text. Pure.
class SnifferBlockListFilter {
public:
  void setDomains(const std::vector<std::string>& domains);
  // The positions of the domains that hold `search`, trimmed of white space
  // and line breaks; every position when that is empty.
  std::vector<std::size_t> matches(std::string_view search) const;

private:
  LocalizedSearchFolding folding_;
  std::vector<std::string> keys_;
};
