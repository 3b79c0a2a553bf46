// The web-list import on arbitrary bytes: a file read in either form, each
// address through the store's normalisation and dedupe key. Besides memory
// and undefined-behaviour faults, it aborts when a list that was read does
// not read back the same after being written in either layout, or when an
// accepted address has another scheme than http or https or normalises to
// something else again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"
#include "platform/Text.h"

namespace {

void checkAddress(std::string_view text) {
  const auto address = SavedWebsiteAddress::normalized(text);
  (void)SavedWebsiteAddress::dedupeKey(text);
  if (!address) return;
  const std::string lower = Text::asciiLowercased(address->substr(0, 8));
  FUZZ_CHECK(lower.starts_with("http:") || lower.starts_with("https:"), *address);
  FUZZ_CHECK(SavedWebsiteAddress::normalized(*address) == address, *address);
  (void)SavedWebsiteAddress::dedupeKey(*address);
  (void)SavedWebsiteAddress::host(*address);
}

void checkReadsBack(const SavedWebsiteJson::Contents& contents, SavedWebsiteJson::Layout layout) {
  const std::string written = SavedWebsiteJson::encode(contents.websites, layout);
  const auto again = SavedWebsiteJson::decode(written);
  FUZZ_CHECK(again.has_value(), written);
  FUZZ_CHECK(!again->holdsAddresses, written);
  FUZZ_CHECK(again->websites == contents.websites, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto contents = SavedWebsiteJson::decode(input);
  if (!contents) {
    checkAddress(input.substr(0, 4096));
    return 0;
  }
  if (contents->holdsAddresses) {
    FUZZ_CHECK(contents->websites.empty(), input);
    for (const auto& address : contents->addresses) checkAddress(address);
    return 0;
  }
  FUZZ_CHECK(contents->addresses.empty(), input);
  checkReadsBack(*contents, SavedWebsiteJson::Layout::compact);
  checkReadsBack(*contents, SavedWebsiteJson::Layout::prettySorted);
  for (const auto& website : contents->websites) {
    checkAddress(website.urlString);
    (void)website.displayTitle();
  }
  return 0;
}
