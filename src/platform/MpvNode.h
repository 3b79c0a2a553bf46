#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct mpv_node;

// A read-only look at an mpv_node that mpv handed over (a property value, a
// command's reply), for the player wrapper only. Every lookup checks the
// node's type: a missing key, a value of another type or a node that is no
// map or array gives nothing, never a read of the wrong union member.
//
// The view borrows the node: it is valid as long as the node's contents are,
// and so are the strings and bytes it hands out.
class MpvNode {
public:
  // A node that holds nothing, as a missing key gives.
  MpvNode() = default;
  explicit MpvNode(const mpv_node* node) : node_(node) {}

  // Whether there is a node here at all (a missing key gives none).
  explicit operator bool() const { return node_ != nullptr; }

  // The value under `key` of a map.
  MpvNode operator[](std::string_view key) const;
  // The items of an array, in order.
  std::vector<MpvNode> items() const;

  std::optional<std::string_view> string() const;
  // A whole number, sent as an integer or as a floating-point value (mpv
  // sends some sizes either way); a fractional value is cut towards zero,
  // and one that is not finite or does not fit gives nothing.
  std::optional<std::int64_t> integer() const;
  std::optional<bool> flag() const;
  std::optional<std::span<const std::uint8_t>> bytes() const;

private:
  const mpv_node* node_ = nullptr;
};
