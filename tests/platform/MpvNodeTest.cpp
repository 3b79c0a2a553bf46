/*
 * Builds mpv_node values by hand, with no player running, and checks what MpvNode reads out of
 * them. The helpers set a node's format tag together with the union member that the tag selects;
 * the tests wrap the address of such a node and ask for a number, string, flag, bytes, key or
 * items. A reading that does not fit the format is expected to come back empty. The nodes hold
 * plain pointers into the tests' local arrays, so those arrays must outlive the reads.
 */
#include "platform/MpvNode.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>
#include <mpv/client.h>

namespace {

mpv_node integerNode(std::int64_t value) {
  mpv_node node{};
  node.format = MPV_FORMAT_INT64;
  node.u.int64 = value;
  return node;
}

mpv_node doubleNode(double value) {
  mpv_node node{};
  node.format = MPV_FORMAT_DOUBLE;
  node.u.double_ = value;
  return node;
}

// The node keeps the pointer and nothing here frees it, so the caller's array has to stay alive.
// The union member is a non-const char*, which is why callers pass local arrays and not literals.
mpv_node stringNode(char* text) {
  mpv_node node{};
  node.format = MPV_FORMAT_STRING;
  node.u.string = text;
  return node;
}

mpv_node flagNode(bool value) {
  mpv_node node{};
  node.format = MPV_FORMAT_FLAG;
  node.u.flag = value ? 1 : 0;
  return node;
}

// The doubles mark the edges of the conversion: -2.75 gives -2, not -3, and 1e19 lies above the
// largest signed 64-bit value, about 9.22e18, where a plain cast would be undefined.
TEST(MpvNodeTest, WholeNumbersComeAsIntegersOrDoublesAndNothingElse) {
  char text[] = "12";
  const struct {
    const char* label;
    mpv_node node;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"an integer", integerNode(-7), -7},
      {"a double", doubleNode(1919.0), 1919},
      {"a fraction is cut towards zero", doubleNode(-2.75), -2},
      {"not a number", doubleNode(std::nan("")), std::nullopt},
      {"infinite", doubleNode(std::numeric_limits<double>::infinity()), std::nullopt},
      {"too large for 64 bits", doubleNode(1e19), std::nullopt},
      {"a string of digits", stringNode(text), std::nullopt},
      {"a flag", flagNode(true), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MpvNode(&c.node).integer(), c.expected) << c.label;
}

TEST(MpvNodeTest, LookupsOfMissingKeysOrOtherTypesGiveNothing) {
  char format[] = "bgr0";
  char formatKey[] = "format", widthKey[] = "w", dataKey[] = "data";
  unsigned char pixels[] = {1, 2, 3, 4};
  mpv_byte_array bytes{pixels, sizeof pixels};
  mpv_node data{};
  data.format = MPV_FORMAT_BYTE_ARRAY;
  data.u.ba = &bytes;
  mpv_node values[] = {stringNode(format), integerNode(321), data};
  char* keys[] = {formatKey, widthKey, dataKey};
  // Values and keys are parallel arrays: index 1 pairs "w" with 321. The count 3 has to match
  // both.
  mpv_node_list list{3, values, keys};
  mpv_node map{};
  map.format = MPV_FORMAT_NODE_MAP;
  map.u.list = &list;
  const MpvNode reply(&map);

  EXPECT_EQ(reply["format"].string(), std::string_view("bgr0"));
  EXPECT_EQ(reply["w"].integer(), 321);
  ASSERT_TRUE(reply["data"].bytes());
  EXPECT_EQ(reply["data"].bytes()->size(), sizeof pixels);
  EXPECT_EQ(reply["data"].bytes()->front(), 1);

  EXPECT_FALSE(reply["h"]) << "a missing key";
  EXPECT_FALSE(reply["h"].integer()) << "a value of a missing key";
  EXPECT_FALSE(reply["w"].string()) << "an integer read as a string";
  EXPECT_FALSE(reply["format"].flag()) << "a string read as a flag";
  EXPECT_FALSE(reply["format"].bytes()) << "a string read as bytes";
  // The first lookup yields a string node, so the second must give nothing instead of reading the
  // union as a list.
  EXPECT_FALSE(reply["format"]["w"]) << "a key of a string";
  EXPECT_TRUE(reply.items().empty()) << "the items of a map";
  EXPECT_FALSE(MpvNode()["w"]) << "a key of no node";

  // An array's items, in order; an array is no map.
  mpv_node_list arrayList{3, values, nullptr};
  mpv_node array{};
  array.format = MPV_FORMAT_NODE_ARRAY;
  array.u.list = &arrayList;
  const auto items = MpvNode(&array).items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].string(), std::string_view("bgr0"));
  EXPECT_EQ(items[1].integer(), 321);
  EXPECT_FALSE(MpvNode(&array)["format"]) << "a key of an array";
}

}  // namespace
