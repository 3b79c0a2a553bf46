/*
 * Reads values out of mpv's tagged node union. Accessors test for a null node first, then the
 * format tag, then any pointer in the union, and only then read through it. That makes lookups
 * chainable: a missed key yields an empty view, whose own accessors answer with nothing.
 */
#include "platform/MpvNode.h"

#include <algorithm>
#include <cmath>

#include <mpv/client.h>

MpvNode MpvNode::operator[](std::string_view key) const {
  if (!node_ || node_->format != MPV_FORMAT_NODE_MAP || !node_->u.list) return MpvNode();
  const mpv_node_list& list = *node_->u.list;
  for (int index = 0; index < list.num; ++index) {
    // The scan stops at the first match, so an earlier entry hides a later duplicate.
    if (list.keys[index] && key == list.keys[index]) return MpvNode(&list.values[index]);
  }
  return MpvNode();
}

std::vector<MpvNode> MpvNode::items() const {
  std::vector<MpvNode> items;
  if (!node_ || node_->format != MPV_FORMAT_NODE_ARRAY || !node_->u.list) return items;
  const mpv_node_list& list = *node_->u.list;
  // A negative count cast to size_t would ask for a huge reservation, so it is clamped to 0.
  items.reserve(static_cast<std::size_t>(std::max(list.num, 0)));
  for (int index = 0; index < list.num; ++index) items.emplace_back(&list.values[index]);
  return items;
}

std::optional<std::string_view> MpvNode::string() const {
  if (!node_ || node_->format != MPV_FORMAT_STRING || !node_->u.string) return std::nullopt;
  return std::string_view(node_->u.string);
}

std::optional<std::int64_t> MpvNode::integer() const {
  if (!node_) return std::nullopt;
  if (node_->format == MPV_FORMAT_INT64) return node_->u.int64;
  if (node_->format != MPV_FORMAT_DOUBLE) return std::nullopt;
  // Converting a value out of range is undefined, so it is checked first:
  // 2^63 is exact as a double, and everything below it fits.
  const double value = std::trunc(node_->u.double_);
  constexpr double limit = 9223372036854775808.0;
  // The negated form also rejects NaN, which fails both comparisons. So 2.9 gives 2 and -2^63
  // passes, but 2^63 gives nothing.
  if (!(value >= -limit && value < limit)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<bool> MpvNode::flag() const {
  if (!node_ || node_->format != MPV_FORMAT_FLAG) return std::nullopt;
  return node_->u.flag != 0;
}

std::optional<std::span<const std::uint8_t>> MpvNode::bytes() const {
  if (!node_ || node_->format != MPV_FORMAT_BYTE_ARRAY || !node_->u.ba) return std::nullopt;
  const mpv_byte_array& array = *node_->u.ba;
  // Null data still counts as a byte array: the result holds an empty span, unlike the nullopt for
  // another type.
  if (!array.data) return std::span<const std::uint8_t>();
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(array.data), array.size);
}
