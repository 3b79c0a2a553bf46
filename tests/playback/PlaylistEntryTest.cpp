/*
 * Pins down the JSON form of playlist entries, from single records up to the text of a whole list.
 * Most tests start from a minimal or a full sample entry, encode it, sometimes alter the JSON, and
 * compare what decoding gives back. The two decoders fail differently: the record decoder throws
 * PlaylistEntryDecodeError, while the list decoder returns no value. Equality and hashing are
 * tested as well, because the round-trip checks lean on them.
 */
#include "playback/PlaylistEntry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Must stay in upper case: tests compare it letter by letter with the encoder's output.
constexpr const char* entryID = "0F8C2A6E-3B4D-4E5F-9A1B-2C3D4E5F6A7B";

Url url(const char* text) { return Url::parse(text).value(); }
Uuid uuid(const char* text) { return Uuid::parse(text).value(); }

PlaylistEntry minimalEntry() {
  return PlaylistEntry{uuid(entryID), "News 24", url("http://example.com/news.m3u8"),
                       std::nullopt, std::nullopt, std::nullopt};
}

PlaylistEntry fullEntry() {
  return PlaylistEntry{uuid(entryID),
                       "Ciné Été",
                       url("https://streams.example.com/live/cine.m3u8?token=a%20b"),
                       url("https://img.example.com/logos/cine.png"),
                       std::string("Films"),
                       std::string("FR")};
}

// A json object keeps its keys sorted, so the expected lists must be in alphabetical order,
// whatever order the encoder wrote them in.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(PlaylistEntryTest, EncodesOnlyRequiredKeysWhenOptionalsAreAbsent) {
  const auto encoded = encodePlaylistEntry(minimalEntry());
  EXPECT_EQ(keysOf(encoded), (std::vector<std::string>{"id", "name", "url"}));
  EXPECT_EQ(encoded["id"], entryID);
  EXPECT_EQ(encoded["name"], "News 24");
  EXPECT_EQ(encoded["url"], "http://example.com/news.m3u8");
}

TEST(PlaylistEntryTest, EncodesPresentOptionalsAsStrings) {
  const auto entry = fullEntry();
  const auto encoded = encodePlaylistEntry(entry);
  EXPECT_EQ(encoded["logoURL"], "https://img.example.com/logos/cine.png");
  EXPECT_EQ(encoded["groupTitle"], "Films");
  EXPECT_EQ(encoded["countryCode"], "FR");
  EXPECT_EQ(encoded["url"], entry.url.absoluteString());
}

TEST(PlaylistEntryTest, WritesTheIdInUpperCaseEvenWhenReadInLowerCase) {
  auto encoded = encodePlaylistEntry(minimalEntry());
  // Only the letter case differs, so the decoded id must equal the sample's, and encoding it again
  // must bring back the upper-case form.
  encoded["id"] = "0f8c2a6e-3b4d-4e5f-9a1b-2c3d4e5f6a7b";
  const auto decoded = decodePlaylistEntry(encoded);
  EXPECT_EQ(decoded, minimalEntry());
  EXPECT_EQ(encodePlaylistEntry(decoded)["id"], entryID);
}

TEST(PlaylistEntryTest, ListTextIsCompact) {
  EXPECT_EQ(encodePlaylistEntries({minimalEntry()}),
            std::string("[{\"id\":\"") + entryID +
                "\",\"name\":\"News 24\",\"url\":\"http://example.com/news.m3u8\"}]");
  EXPECT_EQ(encodePlaylistEntries({}), "[]");
}

TEST(PlaylistEntryTest, DecodedCopiesEqualTheOriginals) {
  const std::vector<PlaylistEntry> entries{minimalEntry(), fullEntry()};
  const auto decoded = decodePlaylistEntries(encodePlaylistEntries(entries));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Equal entries must hash equally, or hashed containers would miss an entry that was saved and
    // read back.
    EXPECT_EQ(std::hash<PlaylistEntry>{}((*decoded)[i]), std::hash<PlaylistEntry>{}(entries[i]));
  }
}

TEST(PlaylistEntryTest, EmptyOptionalStringsSurviveTheRoundTrip) {
  auto entry = minimalEntry();
  // A present but empty string is a different value from an absent one. If the encoder left out
  // empty strings, this would come back as nullopt.
  entry.groupTitle = "";
  const auto decoded = decodePlaylistEntries(encodePlaylistEntries({entry}));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ(decoded->front().groupTitle, std::optional<std::string>(""));
}

// Null is accepted for the optional keys only; a null name is among the malformed records below.
// Encoding afterwards leaves the key out instead of writing null back.
TEST(PlaylistEntryTest, NullOptionalReadsAsAbsentAndIsThenOmitted) {
  auto encoded = encodePlaylistEntry(minimalEntry());
  encoded["logoURL"] = nullptr;
  encoded["groupTitle"] = nullptr;
  const auto decoded = decodePlaylistEntry(encoded);
  EXPECT_FALSE(decoded.logoURL.has_value());
  EXPECT_FALSE(decoded.groupTitle.has_value());
  EXPECT_EQ(keysOf(encodePlaylistEntry(decoded)), (std::vector<std::string>{"id", "name", "url"}));
}

TEST(PlaylistEntryTest, UnknownKeysAreReadAndDropped) {
  auto encoded = encodePlaylistEntry(fullEntry());
  encoded["tvgShift"] = 2;
  encoded["extra"] = json::object({{"nested", true}});
  const auto decoded = decodePlaylistEntry(encoded);
  EXPECT_EQ(decoded, fullEntry());
  EXPECT_FALSE(encodePlaylistEntry(decoded).contains("tvgShift"));
  EXPECT_FALSE(encodePlaylistEntry(decoded).contains("extra"));
}

TEST(PlaylistEntryTest, RejectsMalformedRecords) {
  struct Case {
    const char* name;
    const char* key;
    json value;  // a discarded value removes the key
  };
  // Null cannot mark a key for removal because null is itself one of the tested values, so a
  // discarded value takes that role.
  const json removed = json(json::value_t::discarded);
  const Case cases[] = {
      {"missing id", "id", removed},
      {"missing name", "name", removed},
      {"missing url", "url", removed},
      {"null name", "name", nullptr},
      {"numeric id", "id", 42},
      {"numeric name", "name", 7},
      {"array url", "url", json::array({"http://example.com/"})},
      {"id that is no UUID", "id", "not-a-uuid"},
      {"id one digit short", "id", "0F8C2A6E-3B4D-4E5F-9A1B-2C3D4E5F6A7"},
      {"url with a port out of range", "url", "http://example.com:99999/live"},
      {"url with a control character", "url", "http://exa\x01mple.com/"},
      {"numeric groupTitle", "groupTitle", 5},
      {"boolean countryCode", "countryCode", true},
      {"object logoURL", "logoURL", json::object()},
      {"logoURL that is no address", "logoURL", "http://example.com:99999/logo.png"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Starting from a fresh valid record leaves one wrong key per case, so a rejection can only
    // come from that key.
    auto encoded = encodePlaylistEntry(minimalEntry());
    if (testCase.value.is_discarded()) {
      encoded.erase(testCase.key);
    } else {
      // The minimal record lacks the optional keys, so for groupTitle, countryCode and logoURL
      // this adds the key instead of replacing a value.
      encoded[testCase.key] = testCase.value;
    }
    EXPECT_THROW(decodePlaylistEntry(encoded), PlaylistEntryDecodeError);
    EXPECT_FALSE(decodePlaylistEntries(json::array({encoded}).dump()).has_value());
  }
}

TEST(PlaylistEntryTest, RejectsNonObjectElements) {
  for (const json& value : {json(nullptr), json("text"), json(3), json::array()}) {
    SCOPED_TRACE(value.dump());
    EXPECT_THROW(decodePlaylistEntry(value), PlaylistEntryDecodeError);
  }
}

// A list is read completely or not at all: a single element without id and url discards the good
// records on both sides of it. Unparsable text and a top-level value that is no array give the
// same empty result, with no exception.
TEST(PlaylistEntryTest, ListFailsAsAWhole) {
  const std::string good = encodePlaylistEntry(minimalEntry()).dump();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"one bad element among good ones", "[" + good + ",{\"name\":\"x\"}," + good + "]"},
      {"not JSON", "[" + good},
      {"empty text", ""},
      {"an object instead of an array", good},
      {"an array of strings", "[\"http://example.com/\"]"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_FALSE(decodePlaylistEntries(testCase.text).has_value());
  }
}

// An empty list is a success with a value, unlike empty text, which fails. Callers can thus tell
// "nothing saved" from "unreadable".
TEST(PlaylistEntryTest, EmptyArrayIsAnEmptyList) {
  const auto decoded = decodePlaylistEntries(" [ ] ");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->empty());
}

TEST(PlaylistEntryTest, InvalidUtf8InANameDoesNotStopSaving) {
  auto entry = minimalEntry();
  // The json library's dump throws on invalid UTF-8 in its default mode, so the encoder must
  // handle such bytes itself. What becomes of the name is left open; the entry only has to survive
  // with its url intact.
  entry.name = "Bad \xFF byte";
  std::string text;
  ASSERT_NO_THROW(text = encodePlaylistEntries({entry}));
  const auto decoded = decodePlaylistEntries(text);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ(decoded->front().url, entry.url);
}

TEST(PlaylistEntryTest, EveryFieldTakesPartInEquality) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    void (*change)(PlaylistEntry&);
  };
  const Case cases[] = {
      {"id", [](PlaylistEntry& e) { e.id = uuid("0F8C2A6E-3B4D-4E5F-9A1B-2C3D4E5F6A7C"); }},
      {"name", [](PlaylistEntry& e) { e.name = "Ciné Ete"; }},
      {"url", [](PlaylistEntry& e) { e.url = url("https://streams.example.com/live/cine.m3u8"); }},
      {"logoURL absent", [](PlaylistEntry& e) { e.logoURL.reset(); }},
      {"logoURL", [](PlaylistEntry& e) { e.logoURL = url("https://img.example.com/other.png"); }},
      {"groupTitle absent", [](PlaylistEntry& e) { e.groupTitle.reset(); }},
      {"groupTitle empty", [](PlaylistEntry& e) { e.groupTitle = ""; }},
      {"countryCode", [](PlaylistEntry& e) { e.countryCode = "fr"; }},
  };
  const auto original = fullEntry();
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Each change works on its own copy, so one field differs at a time. Some differences are
    // small on purpose: the last digit of the id, one accent in the name, or "fr" for "FR", which
    // shows that the comparison minds letter case.
    auto changed = original;
    testCase.change(changed);
    EXPECT_NE(changed, original);
  }
  // Two separately built entries must compare equal; without this, an operator that never reports
  // equality would pass the loop above.
  EXPECT_EQ(fullEntry(), original);
}

// Hashes may collide in general, so the inequalities hold for these chosen values only. They catch
// a hash that treats a missing optional like an empty string, or one that mixes fields without
// regard to position, where "FR" as group and "FR" as country would give the same result.
TEST(PlaylistEntryTest, HashTellsAbsentFromEmptyAndKeepsFieldsApart) {
  const std::hash<PlaylistEntry> hash;
  auto absent = minimalEntry();
  auto empty = minimalEntry();
  empty.groupTitle = "";
  EXPECT_NE(hash(absent), hash(empty));

  auto asGroup = minimalEntry();
  asGroup.groupTitle = "FR";
  auto asCountry = minimalEntry();
  asCountry.countryCode = "FR";
  EXPECT_NE(hash(asGroup), hash(asCountry));

  EXPECT_EQ(hash(fullEntry()), hash(fullEntry()));
}

TEST(PlaylistEntryTest, ErrorDescriptions) {
  // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(localizedDescription(PlaylistError::invalidEncoding),
               "The playlist text could not be read.");
  EXPECT_STREQ(localizedDescription(PlaylistError::empty),
               "No playable address was found in the playlist.");
}

}  // namespace
