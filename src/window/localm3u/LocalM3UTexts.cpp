/*
 * Composes the panel's changing texts from plain values, without touching a widget or any state.
 * Names and group titles pass through ShownText::cut before they are joined to fixed wording, and
 * one separator serves both the count line and the row's metadata.
 */
#include "window/localm3u/LocalM3UTexts.h"

#include "platform/Text.h"
#include "window/ShownText.h"
#include "window/channels/ChannelListTexts.h"

namespace LocalM3UTexts {
namespace {
constexpr std::string_view separator = "  \u00B7  ";
}  // namespace

std::string fileButtonLabel(std::size_t savedCount) {
  return savedCount == 0 ? "Choose M3U File\u2026" : "Change M3U File\u2026";
}

std::string countLine(std::size_t shownCount, std::size_t totalCount) {
  // For 3 shown of 1200 this gives "CHANNELS  ·  3 / 1200".
  std::string text = "CHANNELS";
  text += separator;
  text += Text::formatInteger(static_cast<long long>(shownCount));
  text += " / ";
  text += Text::formatInteger(static_cast<long long>(totalCount));
  return text;
}

std::optional<std::string> playlistEntryMetadata(const PlaylistEntry& entry) {
  // An empty group title counts as none, so the separator is never left dangling after a country.
  const bool hasGroup = entry.groupTitle && !entry.groupTitle->empty();
  if (entry.countryCode) {
    std::string text = ChannelListTexts::countryName(*entry.countryCode);
    if (hasGroup) {
      text += separator;
      text += ShownText::cut(*entry.groupTitle);
    }
    return text;
  }
  if (hasGroup) return ShownText::cut(*entry.groupTitle);
  return std::nullopt;
}

AlertTexts deleteAlertTexts(const std::optional<PlaylistEntry>& pending) {
  if (!pending) {
    return {"Delete Channel?", "Are you sure you want to delete this channel? This action cannot be undone."};
  }
  // Cut once and used twice, so the title and the message name the link alike.
  const std::string name = ShownText::cut(pending->name);
  return {"Delete \"" + name + "\"?",
          "Are you sure you want to delete \"" + name + "\" from Local M3U? This action cannot be undone."};
}

std::string removedToast(const PlaylistEntry& entry) { return "Removed: " + ShownText::cut(entry.name); }

// The file name goes in whole, without the cut applied to link names.
AlertTexts replaceFileAlertTexts(const std::string& fileName) {
  return {"\"" + fileName + "\" already exists. Do you want to replace it?",
          "A file with the same name already exists. Replacing it will overwrite its current contents."};
}

}  // namespace LocalM3UTexts
