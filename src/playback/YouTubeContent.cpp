/*
 * Recognises a YouTube address by its host, then takes the video id from where that form of
 * address keeps it and the playlist id from the query. Both pass through cleaned(), so blank ids
 * count as absent, and an address left with neither is rejected.
 */
#include "playback/YouTubeContent.h"

#include <string_view>

#include "platform/Text.h"
#include "playback/ServiceHosts.h"

namespace {

// "m.youtube.com" matches "youtube.com", while "notyoutube.com" fails on the missing point. The
// size check keeps the index of that point from going below zero.
bool isHostOrSubdomain(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::optional<std::string> firstValue(const std::vector<Url::QueryItem>& items,
                                      std::string_view name) {
  // Of repeated names the first wins, whatever its value.
  for (const auto& item : items) {
    if (item.name == name) return item.value;
  }
  return std::nullopt;
}

// The segment after the first "shorts", "embed" or "live" marker; only the
// first marker counts, so "/embed/live" yields "live".
std::optional<std::string> videoAfterMarker(const std::vector<std::string>& components) {
  bool takeNext = false;
  for (const auto& component : components) {
    if (component == "/") continue;
    if (takeNext) return component;
    if (component == "shorts" || component == "embed" || component == "live") takeNext = true;
  }
  // A marker with nothing after it, as in "/shorts", ends here.
  return std::nullopt;
}

std::optional<std::string> cleaned(const std::optional<std::string>& candidate) {
  if (!candidate) return std::nullopt;
  const auto trimmed = Text::trimmedWhitespaceAndNewlines(*candidate);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<YouTubeContent> YouTubeContent::from(const Url& url) {
  const auto rawHost = url.host();
  if (!rawHost) return std::nullopt;
  const auto host = Text::asciiLowercased(*rawHost);

  const bool isShortLink = host == ServiceHosts::youTubeShortLinkHost;
  if (!isShortLink && !isHostOrSubdomain(host, ServiceHosts::youTubeMainHost) &&
      !isHostOrSubdomain(host, ServiceHosts::youTubePrivacyHost)) {
    return std::nullopt;
  }

  const auto items = url.queryItems();
  const auto playlist = firstValue(items, "list");

  std::optional<std::string> video;
  if (isShortLink) {
    const auto components = url.pathComponents();
    // The first component is the root "/", so "/abc" gives "abc" from index 1.
    if (components.size() >= 2) video = components[1];
  } else if (url.path() == "/watch") {
    video = firstValue(items, "v");
  } else {
    video = videoAfterMarker(url.pathComponents());
  }

  YouTubeContent content{cleaned(video), cleaned(playlist)};
  if (!content.videoID && !content.playlistID) return std::nullopt;
  return content;
}

std::string YouTubeContent::id() const {
  // The bar is written even when one side is absent, so a video and a playlist with the same id
  // stay distinct.
  return videoID.value_or("") + "|" + playlistID.value_or("");
}
