#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "playback/PlaylistEntry.h"

// The texts of the saved-link panel and its alerts, as pure functions of
// plain values, so every rule is tested without a display. Safe on any
// thread. Names come from lists and from the user: widgets show them as
// plain text, never as markup.
namespace LocalM3UTexts {

inline constexpr const char* clearAlertTitle = "Delete All Local M3U8 Links?";
inline constexpr const char* clearAlertMessage =
    "This permanently deletes every saved local M3U8 link. This action cannot be undone.";
inline constexpr const char* clearAlertConfirm = "Delete Permanently";
inline constexpr const char* deleteAlertConfirm = "Delete";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* emptyText = "No local M3U8 links yet. Choose an M3U file or click + to add a link.";
inline constexpr const char* searchPlaceholder = "Search local M3U8 links";
inline constexpr const char* headerTitle = "LOCAL M3U8 LINKS";
inline constexpr const char* addTooltip = "Add M3U8 Link";
inline constexpr const char* exportPanelTitle = "Export Local M3U Playlist";
inline constexpr const char* exportPanelAccept = "Export";
inline constexpr std::uint64_t toastDurationNanoseconds = 2'800'000'000;

// "Choose M3U File…" while nothing is saved, else "Change M3U File…".
std::string fileButtonLabel(std::size_t savedCount);
// "CHANNELS  ·  shown / total", numbers without digit grouping.
std::string countLine(std::size_t shownCount, std::size_t totalCount);

// The secondary line of a saved link's row: the English name of its
// country (or the code when there is none), followed by "  ·  " and a
// non-empty group title; without a country the non-empty group title alone;
// else nothing.
std::optional<std::string> playlistEntryMetadata(const PlaylistEntry& entry);

struct AlertTexts {
  std::string title;
  std::string message;
};
// The delete alert for the pending link, with the straight double quote
// around its name; the general wording when none is pending.
AlertTexts deleteAlertTexts(const std::optional<PlaylistEntry>& pending);
// The toast after a link was deleted.
std::string removedToast(const PlaylistEntry& entry);

// The alert before an export replaces a file that its name, completed with
// ".m3u", now names.
AlertTexts replaceFileAlertTexts(const std::string& fileName);
inline constexpr const char* replaceFileConfirm = "Replace";

}  // namespace LocalM3UTexts
