/*
 * Checks that fillTemplate swaps each @KEY@ found in the map for its value and copies other text
 * unchanged, lone @ signs included.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/TextTemplate.h"

TEST(TextTemplateTest, FillsKnownSlotsOnceAndLeavesEverythingElse) {
  // SLOT's value looks like a slot, so filling the output again would wrongly give Ada.
  const std::map<std::string, std::string, std::less<>> values{
      {"NAME", "Ada"}, {"EMPTY", ""}, {"SLOT", "@NAME@"}};
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"Hello @NAME@!", "Hello Ada!"},
      {"@NAME@@NAME@", "AdaAda"},
      {"[@EMPTY@]", "[]"},
      // A value is never read as a template.
      {"@SLOT@", "@NAME@"},
      {"mail@example.org @NAME@", "mail@example.org Ada"},
      {"@UNKNOWN@ @NAME@", "@UNKNOWN@ Ada"},
      {"a @ b @NAME@", "a @ b Ada"},
      {"trailing @", "trailing @"},
      {"", ""},
  };
  for (const auto& each : cases) EXPECT_EQ(fillTemplate(each.text, values), each.filled) << each.text;
}
