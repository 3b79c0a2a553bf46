#include "window/localm3u/LocalM3UItemFields.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/Text.h"

namespace {

std::string_view trimmed(const std::string& text) { return Text::trimmedWhitespaceAndNewlines(text); }

std::optional<std::string> nonEmpty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Full Unicode upper-casing by the root locale's rules, so that the user's
// own locale never changes a code: a Turkish one would make "i" a dotted
// capital "İ".
std::string uppercasedLocaleFree(std::string_view text) {
  icu::UnicodeString units = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  units.toUpper(icu::Locale::getRoot());
  std::string result;
  units.toUTF8String(result);
  return result;
}

// http and https addresses name a server: "http://" or "https:///path"
// parse, but can never be played.
std::optional<Url> webAddress(std::string_view text) {
  auto url = Url::parse(text);
  if (!url || !url->hasScheme() || !url->isWebURL() || !url->host()) return std::nullopt;
  return url;
}

}  // namespace

LocalM3UItemFields LocalM3UItemFields::forEntry(const std::optional<PlaylistEntry>& entry) {
  if (!entry) return {};
  return {entry->name,
          entry->url.absoluteString(),
          entry->logoURL ? entry->logoURL->absoluteString() : std::string(),
          entry->countryCode.value_or(std::string()),
          entry->groupTitle.value_or(std::string())};
}

std::variant<LocalM3UItem, std::string> LocalM3UItemFields::validated() const {
  const std::string_view trimmedName = trimmed(name);
  if (trimmedName.empty()) return std::string(nameMissingMessage);

  auto url = webAddress(trimmed(address));
  if (!url) return std::string(addressInvalidMessage);

  std::optional<Url> logo;
  if (const std::string_view trimmedLogo = trimmed(logoAddress); !trimmedLogo.empty()) {
    logo = Url::parse(trimmedLogo);
    if (!logo) return std::string(logoInvalidMessage);
  }

  return LocalM3UItem{std::string(trimmedName), std::move(*url), std::move(logo),
                      nonEmpty(uppercasedLocaleFree(trimmed(countryCode))), nonEmpty(trimmed(category))};
}

std::optional<Url> LocalM3UItemFields::tileLogoURL() const {
  if (logoAddress.empty()) return std::nullopt;
  return Url::parse(logoAddress);
}
