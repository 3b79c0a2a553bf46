#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "V3E8Vadazoz/download/DownloadError.h"
#include "V3E8Vadazoz/download/MediaPlaylist.h"
#include "platform/Url.h"

// Reads HLS playlist text for a download: tells a master from a media
// playlist, picks a variant, and reads a media playlist, refusing what cannot
// become one plain file. Everything not named here is ignored. Pure functions,
// safe on any thread.
namespace M3U8PlaylistReader {

struct Variant {
  Url url;
  std::int64_t bandwidth = 0;
  bool operator==(const Variant&) const = default;
};

// Where a download meets a playlist: the stream address may name a master or
// a media playlist; a master's variant and a live refresh only a media one.
enum class Expectation { masterOrMedia, mediaOnly };

// What a playlist's body gives a download: the best variant of a master, the
// media playlist, or why it cannot be downloaded.
using Reading = std::variant<Variant, MediaPlaylist, DownloadError>;

// Body bytes as text: absent when they are not UTF-8; a leading byte-order
// mark is dropped.
std::optional<std::string> decodeText(const std::vector<std::uint8_t>& body);

// The body of the playlist at `url` read as a download reads it: decoded,
// then a master gives its best variant and a media playlist itself. Where
// only a media playlist may stand, a master is invalidPlaylist: read as
// media, its playlist addresses would be fetched and written as segments.
// Linear in the body's size.
Reading readPlaylist(const std::vector<std::uint8_t>& body, const Url& url, Expectation expectation);

// A master names its variants with stream tags.
bool isMasterPlaylist(std::string_view text);

// Every stream tag with the first later line that forms an address, in the
// order of the tags. Tags are recognised after leading white space.
std::vector<Variant> parseVariants(std::string_view text, const Url& baseURL);
// The first variant of the highest bandwidth among them, without making the
// list: a copy of one long address for each of many tags would not be.
std::optional<Variant> bestVariant(std::string_view text, const Url& baseURL);

// The value of the decimal attribute `name` (directly after the tag's ":" or
// after a ","), absent when missing, not plain digits or beyond 64 bits.
std::optional<std::int64_t> integerAttribute(std::string_view name, std::string_view line);

// The first variant of the highest bandwidth.
std::optional<Variant> bestVariant(const std::vector<Variant>& variants);

// The playlist or the reason it cannot be downloaded. Addresses other than
// http and https are refused (serverRejected): the text comes from outside
// and must not make the downloader read local files or other schemes. Tags
// are recognised after leading white space, as addresses are.
std::variant<MediaPlaylist, DownloadError> parseMediaPlaylist(std::string_view text, const Url& url);

// How long a live job waits before it reads its playlist again: half the
// target duration, at least one second and at most six.
std::chrono::milliseconds liveRefreshDelay(double targetDuration);

}  // namespace M3U8PlaylistReader
