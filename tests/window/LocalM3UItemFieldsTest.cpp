/*
 * Checks how the text typed into a link form becomes a LocalM3UItem or a single error message, and
 * how a playlist entry becomes form text again. The table tests build their input with fields(),
 * call validated() and open the variant it returns, with messageOf for the message and std::get
 * for the item. The Turkish test switches the process-wide C and ICU locales, so a scoped object
 * resets both before another test runs.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <variant>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "support/TemporaryDirectory.h"
#include "window/localm3u/LocalM3UItemFields.h"

namespace {

// Held as std::string so that the message column of the table and the result of messageOf compare
// by content.
const std::string nameMissing = LocalM3UItemFields::nameMissingMessage;
const std::string addressInvalid = LocalM3UItemFields::addressInvalidMessage;
const std::string logoInvalid = LocalM3UItemFields::logoInvalidMessage;

// The country comes before the category here, while a PlaylistEntry takes its group before its
// country. All of them are strings, so a swap would still compile.
LocalM3UItemFields fields(std::string name, std::string address, std::string logo = "", std::string country = "",
                          std::string category = "") {
  return {std::move(name), std::move(address), std::move(logo), std::move(country), std::move(category)};
}

// An item gives the empty string, so a case that validates by mistake shows up as a mismatch with
// the expected message instead of an exception.
std::string messageOf(const std::variant<LocalM3UItem, std::string>& result) {
  const auto* message = std::get_if<std::string>(&result);
  return message ? *message : std::string();
}

const char* const live = "https://tv.example/live.m3u8";

}  // namespace

// Where several fields are bad, the expected message fixes the order name, address, logo: the
// first case breaks all three and expects only the name's message. Port 99999 is above 65535, the
// highest port there is, which is what makes those logo addresses unparsable.
TEST(LocalM3UItemFieldsTest, OnlyTheFirstFailingCheckIsReported) {
  const struct {
    const char* name;
    LocalM3UItemFields fields;
    std::string message;
  } cases[] = {
      {"an empty name beats a bad address and logo", fields("", "ftp://x", "http://h:99999/"), nameMissing},
      {"a name of white space and line breaks is empty", fields(" \t\n\u2028\r\n", live), nameMissing},
      {"a bad address beats a bad logo", fields("Uno", "tv.example/live.m3u8", "http://h:99999/"), addressInvalid},
      {"an address without a scheme", fields("Uno", "tv.example/live.m3u8"), addressInvalid},
      {"an ftp address", fields("Uno", "ftp://tv.example/live.m3u8"), addressInvalid},
      {"an http address without a host", fields("Uno", "http://"), addressInvalid},
      {"an https address with an empty host", fields("Uno", "https:///live.m3u8"), addressInvalid},
      {"an http address without an authority", fields("Uno", "http:live.m3u8"), addressInvalid},
      {"a line break inside the address", fields("Uno", "https://tv.exa\nmple/live.m3u8"), addressInvalid},
      {"a logo that does not parse", fields("Uno", live, "http://tv.example:99999/logo.png"), logoInvalid},
      {"a logo with a line break inside", fields("Uno", live, "logo\n.png"), logoInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.fields.validated()), c.message) << c.name;
}

TEST(LocalM3UItemFieldsTest, WhatASaveHandsOn) {
  // The address is dereferenced because an item must have one; the logo keeps the optional that
  // Url::parse returns. Both are expected as parsed from the same spelling, so the capital scheme
  // case asks that the address be accepted, not that it be rewritten in lower case.
  const struct {
    const char* name;
    LocalM3UItemFields fields;
    LocalM3UItem item;
  } cases[] = {
      {"every field trimmed of white space and line breaks",
       fields("  Canal Uno \n", "\t https://tv.example/live.m3u8\r\n", " https://tv.example/uno.png ", " tr\n",
              "\n News  "),
       {"Canal Uno", *Url::parse(live), Url::parse("https://tv.example/uno.png"), "TR", "News"}},
      {"empty optional fields are absent", fields("Uno", live, "", "", ""),
       {"Uno", *Url::parse(live), std::nullopt, std::nullopt, std::nullopt}},
      {"a logo of spaces only is no logo", fields("Uno", live, "   ", "  ", " \n "),
       {"Uno", *Url::parse(live), std::nullopt, std::nullopt, std::nullopt}},
      {"a scheme in capitals and a path of any kind", fields("Uno", "HTTPS://tv.example/watch?v=1"),
       {"Uno", *Url::parse("HTTPS://tv.example/watch?v=1"), std::nullopt, std::nullopt, std::nullopt}},
      {"a relative logo reference", fields("Uno", live, "logos/uno.png"),
       {"Uno", *Url::parse(live), Url::parse("logos/uno.png"), std::nullopt, std::nullopt}},
      {"a file logo", fields("Uno", live, "file:///home/u/Logo%201.png"),
       {"Uno", *Url::parse(live), Url::parse("file:///home/u/Logo%201.png"), std::nullopt, std::nullopt}},
      {"a longer country code is upper-cased, not checked", fields("Uno", live, "", "usa"),
       {"Uno", *Url::parse(live), std::nullopt, "USA", std::nullopt}},
      {"upper-casing is full Unicode", fields("Uno", live, "", "straße"),
       {"Uno", *Url::parse(live), std::nullopt, "STRASSE", std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto result = c.fields.validated();
    // Asserted and not just expected, because std::get on the other alternative would throw; the
    // output then carries the message that validated() gave.
    ASSERT_TRUE(std::holds_alternative<LocalM3UItem>(result)) << c.name << ": " << messageOf(result);
    EXPECT_EQ(std::get<LocalM3UItem>(result), c.item) << c.name;
  }
}

namespace {

// Turkish as the user's language, for ICU and for the C library, compiling
// the C locale into a private folder with localedef when none is installed.
class ScopedTurkishLocale {
public:
  // The ICU default is saved in the initializer list, before the body replaces it.
  explicit ScopedTurkishLocale(const TemporaryDirectory& folder) : previousIcu_(icu::Locale::getDefault()) {
    // setlocale returns null and changes nothing when the locale is not installed; only then is
    // one compiled.
    selected_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    if (!selected_) {
      // The output folder is named exactly as the locale, since that is the name the C library
      // looks for under LOCPATH. The single quotes keep a folder path with spaces as one argument.
      const std::string command = "localedef -i tr_TR -f UTF-8 '" + (folder / "tr_TR.UTF-8").string() +
                                  "' >/dev/null 2>&1";
      // When the command fails, selected_ stays false and the test is skipped, not failed. LOCPATH
      // is set only around the second setlocale call, so later look-ups use the system's folders
      // again.
      if (std::system(command.c_str()) == 0) {
        ::setenv("LOCPATH", folder.path().c_str(), 1);
        selected_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
      }
    }
    // ICU keeps a default locale of its own, which setlocale does not touch, so it has to be
    // switched separately.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr_TR"), status);
  }
  ~ScopedTurkishLocale() {
    // The C library goes back to "C", the locale a program starts in, while ICU gets back the
    // default that was saved.
    std::setlocale(LC_ALL, "C");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previousIcu_, status);
  }
  bool selected() const { return selected_; }

private:
  icu::Locale previousIcu_;
  bool selected_ = false;
};

// Upper-cases by ICU's current default locale, which toUpper() without an argument uses. It serves
// as a probe that the Turkish default took effect; toUTF8String appends, hence the fresh result.
std::string defaultLocaleUppercased(const char* text) {
  std::string result;
  icu::UnicodeString(text).toUpper().toUTF8String(result);
  return result;
}

}  // namespace

TEST(LocalM3UItemFieldsTest, CountryCodesAreUpperCasedAlikeUnderATurkishLocale) {
  // The folder is declared first so that it is destroyed last: the locale is back to "C" before
  // the compiled files are deleted.
  TemporaryDirectory folder;
  ScopedTurkishLocale turkish(folder);
  if (!turkish.selected()) GTEST_SKIP() << "no Turkish locale is installed, and none could be made";
  // The set-up really is Turkish: the locale's own rules dot a capital I.
  ASSERT_EQ(defaultLocaleUppercased("i"), "İ");
  // Under Turkish rules "fi" would become "Fİ" and " it " would become "İT"; the codes must come
  // out as "FI" and "IT". The dotless "ı" also gives a plain "I".
  const struct {
    const char* typed;
    const char* code;
  } cases[] = {{"usa", "USA"}, {" it ", "IT"}, {"fi", "FI"}, {"ı", "I"}, {"tr", "TR"}};
  for (const auto& c : cases) {
    const auto result = fields("Uno", live, "", c.typed).validated();
    ASSERT_TRUE(std::holds_alternative<LocalM3UItem>(result)) << c.typed;
    EXPECT_EQ(std::get<LocalM3UItem>(result).countryCode, c.code) << c.typed;
  }
}

TEST(LocalM3UItemFieldsTest, TheFieldsOfAnEntry) {
  // The address and the logo show the two directions of escaping: "%20" in the address stays as it
  // is, and the space in the logo's file path appears as "%20" in the field.
  const PlaylistEntry full{Uuid::random(),
                           "Canal Uno",
                           *Url::parse("https://tv.example/a%20b.m3u8"),
                           Url::fromFilePath("/home/u/Logo 1.png"),
                           "News",
                           "TR"};
  EXPECT_EQ(LocalM3UItemFields::forEntry(full),
            fields("Canal Uno", "https://tv.example/a%20b.m3u8", "file:///home/u/Logo%201.png", "TR", "News"));
  const PlaylistEntry bare{Uuid::random(), "Dos", *Url::parse(live), std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(LocalM3UItemFields::forEntry(bare), fields("Dos", live));
  // Without an entry all five fields are empty, as fields() fills in the three that are left out.
  EXPECT_EQ(LocalM3UItemFields::forEntry(std::nullopt), fields("", ""));
}

TEST(LocalM3UItemFieldsTest, TheTileAndRemoveLogoReadTheFieldAsTyped) {
  // Three spaces count as typed text here, so removal is offered, although validated() treats the
  // same text as no logo. An address that does not parse gives the tile nothing, just as an empty
  // field does, and no error.
  const auto spaces = fields("Uno", live, "   ");
  EXPECT_TRUE(spaces.offersLogoRemoval());
  EXPECT_FALSE(fields("Uno", live, "").offersLogoRemoval());
  EXPECT_EQ(fields("Uno", live, "").tileLogoURL(), std::nullopt);
  EXPECT_EQ(fields("Uno", live, "https://tv.example/uno.png").tileLogoURL(), Url::parse("https://tv.example/uno.png"));
  EXPECT_EQ(fields("Uno", live, "http://tv.example:99999/").tileLogoURL(), std::nullopt);
}
