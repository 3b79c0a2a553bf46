/*
 * Filters the website list by segment and search text. setWebsites prepares one folded search key
 * per website, and matches then only scans those keys, returning positions in the list last set,
 * in its order.
 */
#include "V3E8Vadazoz/engine/SnifferWebListFilter.h"

#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "platform/Text.h"

const char* SnifferWebListFilter::rawValue(Segment segment) {
  switch (segment) {
    case Segment::saved:
      return "Saved";
    case Segment::history:
      return "History";
    case Segment::all:
      break;
  }
  return "All";
}

void SnifferWebListFilter::setWebsites(const ImmutableList<SnifferSavedWebsite>& websites) {
  // The same list with a full set of keys needs no new folding.
  if (websites == websites_ && keys_.size() == websites.size()) return;
  websites_ = websites;
  keys_.clear();
  keys_.reserve(websites.size());
  for (const auto& website : websites) {
    std::string key;
    folding_.appendKey(key, website.title);
    // Ends the field, so a search cannot match across two of them: title "ab" and address "cd" do
    // not contain "abcd".
    key.push_back('\0');
    folding_.appendKey(key, website.urlString);
    key.push_back('\0');
    folding_.appendKey(key, SavedWebsiteAddress::host(website.urlString).value_or(website.urlString));
    key.push_back('\0');
    keys_.push_back(std::move(key));
  }
}

std::vector<std::size_t> SnifferWebListFilter::matches(Segment segment, std::string_view search) const {
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(search);
  const std::string needle = trimmed.empty() ? std::string() : folding_.key(trimmed);
  std::vector<std::size_t> positions;
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    const bool favorite = websites_[index].isFavorite;
    // Saved means the favourites and history all the others; the remaining segment passes both
    // tests.
    if ((segment == Segment::saved && !favorite) || (segment == Segment::history && favorite)) continue;
    if (LocalizedSearchFolding::containsKey(keys_[index], needle)) positions.push_back(index);
  }
  return positions;
}
