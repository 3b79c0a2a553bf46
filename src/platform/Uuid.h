#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A 128-bit identifier, written in the canonical 8-4-4-4-12 form with upper-case
// hexadecimal digits and read in either case.
class Uuid {
public:
  static Uuid random();
  static std::optional<Uuid> parse(std::string_view text);

  std::string string() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  bool operator==(const Uuid&) const = default;
  auto operator<=>(const Uuid&) const = default;

private:
  std::array<std::uint8_t, 16> bytes_{};
};

template <>
struct std::hash<Uuid> {
  std::size_t operator()(const Uuid& uuid) const noexcept {
    std::size_t h = 1469598103934665603ULL;
    for (auto b : uuid.bytes()) h = (h ^ b) * 1099511628211ULL;
    return h;
  }
};
