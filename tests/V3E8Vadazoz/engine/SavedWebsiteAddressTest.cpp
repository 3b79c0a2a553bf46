/*
 * Pins three views of a saved website's address: the form that is stored, the key under which two
 * addresses count as the same site, and the title shown to the user. The stored form changes as
 * little as possible, while the key is looser and serves for comparison only. Each test runs a
 * table of inputs and names the failing input in its message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"

TEST(SavedWebsiteAddressTest, AddressesAreTrimmedGivenASchemeAndKeptAsWritten) {
  // Only a slash that is the whole path is dropped: "/a/" keeps its slash, and so does a root
  // followed by a bare "?" or "#". A missing scheme becomes https, and a scheme other than http or
  // https gives no address. A space is escaped in the path but refused in the host.
  const struct {
    const char* typed;
    std::optional<std::string> stored;
  } cases[] = {
      {"  example.com \n", "https://example.com"},
      {"HTTP://Example.COM/", "HTTP://Example.COM"},
      {"https://example.com/a/", "https://example.com/a/"},
      {"https://example.com/?", "https://example.com/?"},
      {"https://example.com/#", "https://example.com/#"},
      {"https://example.com:8443/", "https://example.com:8443"},
      {"example.com/path with space", "https://example.com/path%20with%20space"},
      {"ftp://example.com", std::nullopt},
      {"javascript://alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://exa mple.com", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedWebsiteAddress::normalized(c.typed), c.stored) << c.typed;
}

TEST(SavedWebsiteAddressTest, TheDedupeKeyIgnoresFragmentCaseOfSchemeAndHostWwwAndOneTrailingSlash) {
  const struct {
    const char* address;
    const char* key;
  } cases[] = {
      {"https://example.com", "https://example.com"},
      {"HTTPS://WWW.Example.COM/", "https://example.com"},
      {"https://www.example.com/Path/?Q=A#frag", "https://example.com/Path/?Q=A"},
      {"https://example.com/a/", "https://example.com/a"},
      {"https://example.com/a//", "https://example.com/a/"},
      {"https://User:Pw@WWW.Example.com:8080/X", "https://User:Pw@example.com:8080/X"},
      {"http://[2001:DB8::1]:80/", "http://[2001:db8::1]:80"},
      {"https://wwwexample.com", "https://wwwexample.com"},
      {"https://www.www.example.com", "https://www.example.com"},
      {"HTTP://Bad Host/X", "http://bad host/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedWebsiteAddress::dedupeKey(c.address), c.key) << c.address;
}

TEST(SavedWebsiteAddressTest, TheDisplayTitleFallsBackToTheHostThenTheAddress) {
  // A title that is blank after trimming, or that merely repeats the address, counts as no title.
  const struct {
    const char* title;
    const char* urlString;
    const char* shown;
  } cases[] = {
      {"  News  ", "https://example.com/a", "News"},
      {"", "https://example.com/a", "example.com"},
      {" \n", "https://example.com/a", "example.com"},
      {"https://example.com/a", "https://example.com/a", "example.com"},
      {"", "not an address", "not an address"},
  };
  for (const auto& c : cases) {
    SnifferSavedWebsite website{Uuid::random(), c.title, c.urlString, 0, false, 1};
    EXPECT_EQ(website.displayTitle(), c.shown) << c.title;
  }
}
