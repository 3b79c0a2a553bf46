/*
 * Folds the domains into keys_ in the order given, so an index into keys_ is also the domain's
 * position in that list, and matches() returns such indexes.
 */
#include "V3E8Vadazoz/ui/SnifferBlockListFilter.h"

#include "platform/Text.h"

void SnifferBlockListFilter::setDomains(const std::vector<std::string>& domains) {
  keys_.clear();
  keys_.reserve(domains.size());
  for (const auto& domain : domains) keys_.push_back(folding_.key(domain));
}

std::vector<std::size_t> SnifferBlockListFilter::matches(std::string_view search) const {
  std::vector<std::size_t> positions;
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(search);
  // A search of white space alone becomes an empty needle.
  const std::string needle = trimmed.empty() ? std::string() : folding_.key(trimmed);
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (LocalizedSearchFolding::containsKey(keys_[index], needle)) positions.push_back(index);
  }
  return positions;
}
