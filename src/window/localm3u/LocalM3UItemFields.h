#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/Url.h"
#include "playback/PlaylistEntry.h"
#include "window/localm3u/LocalM3UItem.h"

// The five text fields of the link editor, as typed, and what a save makes
// of them. A plain value without widgets; safe on any thread.
struct LocalM3UItemFields {
  static constexpr const char* nameMissingMessage = "Enter a channel or video name.";
  static constexpr const char* addressInvalidMessage = "Enter a valid HTTP or HTTPS M3U8 URL.";
  static constexpr const char* logoInvalidMessage = "Enter a valid logo URL.";

  // Empty fields for a new link, or the values of `entry` (addresses as
  // their absolute strings, absent values as empty fields).
  static LocalM3UItemFields forEntry(const std::optional<PlaylistEntry>& entry);

  // Checks the fields in order (name, address, logo) and gives either the
  // values to save or the message of the first check that failed. Every
  // field is trimmed of white space and line breaks first. The address must
  // be http or https, in any letter case, with a host; the logo may be any
  // address, a relative reference included. The country code is upper-cased
  // the same way under every locale ("it" becomes "IT", never "İT").
  std::variant<LocalM3UItem, std::string> validated() const;

  // The logo tile's address: the logo field as typed, untrimmed, when it
  // parses; absent when it is empty or does not parse.
  std::optional<Url> tileLogoURL() const;
  // "Remove Logo" is offered while the logo field holds anything at all,
  // even spaces only.
  bool offersLogoRemoval() const { return !logoAddress.empty(); }

  std::string name;
  std::string address;
  std::string logoAddress;
  std::string countryCode;
  std::string category;

  bool operator==(const LocalM3UItemFields&) const = default;
};
