/*
 * Checks that searching precomputed folded keys byte by byte gives the same answers as the direct
 * localized search. Haystack and needle go through the same folding, and a byte match counts only
 * if it does not stop before a combining mark. The shared table runs both searches under one
 * default locale, while the later tests pin down exact key bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/LocaleText.h"
#include "platform/LocalizedSearchFolding.h"
#include "support/ScopedDefaultLocale.h"

namespace {

// A search over keys as a channel list makes it: a byte search that skips
// matches ending inside a character.
bool containsByKeys(const LocalizedSearchFolding& folding, const std::string& haystack, const std::string& needle) {
  const std::string keys = folding.key(haystack);
  const std::string query = folding.key(needle);
  // An empty query matches everything, even an empty haystack, so it is answered before positions
  // are looked at.
  if (query.empty()) return true;
  // A rejected match does not end the search, which resumes one byte later so overlapping matches
  // are seen too. In "cafe\xCC\x81 bar" the sole "cafe" ends at offset 4, right before the accent,
  // and is refused; in "cafe cafe\xCC\x81" the first one ends at a space and counts.
  for (std::size_t from = keys.find(query); from != std::string::npos; from = keys.find(query, from + 1))
    if (!LocalizedSearchFolding::endsInsideCharacter(keys, from + query.size())) return true;
  return false;
}

struct Case {
  const char* locale;
  const char* haystack;
  const char* needle;
  bool found;
};

const Case cases[] = {
    {"en_US", "Straße", "STRASSE", true},
    {"en_US", "STRASSE", "straße", true},
    {"en_US", "Channel ONE", "channel one", true},
    {"en_US", "ΣΊΣΥΦΟΣ", "σίσυφος", true},
    {"en_US", "News", "new york", false},
    {"en_US", "café", "cafe", false},
    {"en_US", "cafe\xCC\x81", "café", true},
    {"en_US", "CAFÉ", "cafe\xCC\x81", true},
    {"en_US", "cafe\xCC\x81 bar", "cafe", false},
    {"en_US", "cafe cafe\xCC\x81", "cafe", true},
    {"en_US", "İstanbul", "istanbul", false},
    {"en_US", "ISTANBUL", "istanbul", true},
    {"en_US", "abc\xFF", "abc", true},
    {"tr_TR", "İstanbul", "istanbul", true},
    {"tr_TR", "ISPARTA", "ısparta", true},
    {"tr_TR", "ISPARTA", "isparta", false},
    {"tr_TR", "Diyarbakır", "DIYARBAKIR", false},
    {"az_AZ", "İstanbul", "istanbul", true},
};

}  // namespace

TEST(LocalizedSearchFoldingTest, KeysMatchAsTheLocalizedSearchDoes) {
  for (const Case& c : cases) {
    // The folding and the direct search are given no locale name, so the default has to be set
    // before the folding is made.
    ScopedDefaultLocale locale(c.locale);
    const LocalizedSearchFolding folding;
    SCOPED_TRACE(std::string(c.locale) + ": \"" + c.haystack + "\" / \"" + c.needle + '"');
    EXPECT_EQ(containsByKeys(folding, c.haystack, c.needle), c.found);
    EXPECT_EQ(localizedCaseInsensitiveContains(c.haystack, c.needle), c.found);
  }
}

TEST(LocalizedSearchFoldingTest, FoldsInTheLanguageItWasMadeFor) {
  const LocalizedSearchFolding turkish("tr_TR");
  const LocalizedSearchFolding english("en_US");
  // In Turkish the ASCII "I" is the capital of the dotless "ı".
  EXPECT_EQ(turkish.key("I"), "\xC4\xB1");
  EXPECT_EQ(english.key("I"), "i");
  EXPECT_EQ(english.key("Channel 1 HD"), "channel 1 hd");
}

TEST(LocalizedSearchFoldingTest, AppendsKeysOneAfterAnother) {
  const LocalizedSearchFolding folding("en_US");
  std::string keys = "x";
  folding.appendKey(keys, "AB");
  folding.appendKey(keys, "É");
  // "É" becomes "e" plus the two bytes of the combining accent, giving six bytes in all. Offset 4
  // lies between "e" and its accent, offset 3 lies before "e", and offset 6 is the end of the
  // buffer.
  EXPECT_EQ(keys, "xabe\xCC\x81");
  EXPECT_TRUE(LocalizedSearchFolding::endsInsideCharacter(keys, 4));
  EXPECT_FALSE(LocalizedSearchFolding::endsInsideCharacter(keys, 3));
  EXPECT_FALSE(LocalizedSearchFolding::endsInsideCharacter(keys, keys.size()));
}
