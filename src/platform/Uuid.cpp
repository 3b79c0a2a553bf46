#include "platform/Uuid.h"

#include <cstring>

#include <sys/random.h>
#include <uuid/uuid.h>

namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 8-4-4-4-12 hexadecimal digits; the library alone would also take
// text it happens to find acceptable, and needs a terminated string anyway.
bool isCanonicalForm(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dashPosition = i == 8 || i == 13 || i == 18 || i == 23;
    if (dashPosition ? text[i] != '-' : !isHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

Uuid Uuid::random() {
  // The kernel's random bytes, fetched a page at a time per thread: a list of
  // a hundred thousand channels needs as many identifiers, and one system
  // call (plus libuuid's reseeding) per identifier dominated reading it.
  thread_local std::uint8_t pool[4096];
  thread_local std::size_t used = sizeof pool;
  Uuid uuid;
  if (used == sizeof pool) {
    std::size_t filled = 0;
    while (filled < sizeof pool) {
      const ssize_t count = getrandom(pool + filled, sizeof pool - filled, 0);
      if (count <= 0) {
        // Never expected; libuuid has its own fallbacks.
        uuid_generate_random(uuid.bytes_.data());
        return uuid;
      }
      filled += static_cast<std::size_t>(count);
    }
    used = 0;
  }
  std::memcpy(uuid.bytes_.data(), pool + used, uuid.bytes_.size());
  used += uuid.bytes_.size();
  uuid.bytes_[6] = static_cast<std::uint8_t>((uuid.bytes_[6] & 0x0F) | 0x40);  // version 4
  uuid.bytes_[8] = static_cast<std::uint8_t>((uuid.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  if (!isCanonicalForm(text)) return std::nullopt;
  const std::string terminated(text);
  Uuid uuid;
  if (uuid_parse(terminated.c_str(), uuid.bytes_.data()) != 0) return std::nullopt;
  return uuid;
}

std::string Uuid::string() const {
  char text[37];
  uuid_unparse_upper(bytes_.data(), text);
  return std::string(text, 36);
}
