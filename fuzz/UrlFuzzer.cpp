// Url parsing, resolution and accessors on arbitrary bytes. Besides memory and
// undefined-behaviour faults, it aborts when a parsed address breaks a rule
// callers rely on: its text is plain printable ASCII and reads back unchanged.
//
// Input: the whole input as a reference, resolved against a fixed base; when
// it holds a newline, also the part after the first newline resolved against
// the part before it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/Url.h"

namespace {

bool isPlainAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void checkAccessors(const Url& url) {
  const std::string& text = url.absoluteString();
  FUZZ_CHECK(isPlainAscii(text), text);

  const auto scheme = url.scheme();
  FUZZ_CHECK(url.hasScheme() == !scheme.empty(), text);
  FUZZ_CHECK(text.starts_with(scheme), text);
  if (url.isWebURL() || url.isFileURL()) FUZZ_CHECK(url.hasScheme(), text);

  (void)url.host();
  if (const auto port = url.port()) FUZZ_CHECK(*port >= 0 && *port <= 65535, text);

  FUZZ_CHECK(contains(text, url.encodedPath()), text);
  if (const auto query = url.encodedQuery()) FUZZ_CHECK(contains(text, *query), text);
  if (const auto fragment = url.encodedFragment()) {
    FUZZ_CHECK(text.ends_with(std::string("#").append(*fragment)), text);
  }
  (void)url.queryItems();
  (void)url.path();
  (void)url.filePath();

  const auto components = url.pathComponents();
  const auto last = url.lastPathComponent();
  FUZZ_CHECK(last == (components.empty() ? std::string() : components.back()), text);
  const auto extension = url.pathExtension();
  const auto stem = url.lastPathComponentDeletingExtension();
  if (!extension.empty()) FUZZ_CHECK(stem + "." + extension == last, text);
}

// An address that parsed must read back to itself, through both parse forms.
void checkReparses(const Url& url, const Url& base) {
  const std::string& text = url.absoluteString();
  const auto again = Url::parse(text);
  FUZZ_CHECK(again.has_value(), text);
  FUZZ_CHECK(again->absoluteString() == text, text);
  if (url.hasScheme()) {
    const auto resolved = Url::parse(text, base);
    FUZZ_CHECK(resolved.has_value(), text);
    FUZZ_CHECK(resolved->absoluteString() == text, text);
  }
}

void checkAddress(std::string_view input, const Url& base) {
  if (const auto url = Url::parse(input)) {
    checkAccessors(*url);
    checkReparses(*url, base);
  }
  if (const auto resolved = Url::parse(input, base)) {
    FUZZ_CHECK(resolved->hasScheme(), resolved->absoluteString());
    checkAccessors(*resolved);
    checkReparses(*resolved, base);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const Url fixedBase = *Url::parse("https://user@example.com:8443/a/b/c.m3u?x=1&y#top");

  checkAddress(input, fixedBase);

  if (const auto newline = input.find('\n'); newline != std::string_view::npos) {
    if (const auto base = Url::parse(input.substr(0, newline)); base && base->hasScheme()) {
      checkAddress(input.substr(newline + 1), *base);
    }
  }

  if (input.starts_with('/')) {
    if (const auto file = Url::fromFilePath(input)) {
      FUZZ_CHECK(file->isFileURL(), file->absoluteString());
      FUZZ_CHECK(file->filePath().has_value(), file->absoluteString());
      checkAccessors(*file);
      checkReparses(*file, fixedBase);
    }
  }
  return 0;
}
