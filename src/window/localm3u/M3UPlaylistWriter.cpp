#include "window/localm3u/M3UPlaylistWriter.h"

#include "platform/Text.h"
#include "playback/PlaylistParser.h"

namespace M3UPlaylistWriter {

namespace {

// Whether the reader takes `path`, as a line of its own, for `url` again. A
// path that is not UTF-8 would make the reader take the whole file for Latin-1.
bool readsBackAs(const std::string& path, const Url& url) {
  // The path is absolute, so any file address serves as the list's own.
  return Text::isValidUtf8(path) && PlaylistParser::addressOfLine(path, url) == url;
}

void appendAttribute(std::string& line, std::string_view name, std::string_view value) {
  line += ' ';
  line += name;
  line += "=\"";
  line += escaped(value);
  line += '"';
}

}  // namespace

std::string escaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t offset = 0; offset < value.size();) {
    const std::size_t begin = offset;
    const char32_t c = Text::decodeCodePoint(value, offset);
    if (c == U'"') {
      out += '\'';
    } else if (Text::isNewline(c)) {
      out += ' ';
    } else if (c < 0x80) {
      out += value[begin];
    } else {
      Text::appendCodePoint(out, c);
    }
  }
  return out;
}

std::string addressLine(const Url& url) {
  if (url.isFileURL()) {
    if (auto path = url.filePath(); path && readsBackAs(*path, url)) return std::move(*path);
  }
  return url.absoluteString();
}

std::string playlistText(const std::vector<PlaylistEntry>& entries) {
  std::string text = "#EXTM3U\n";
  for (const PlaylistEntry& entry : entries) {
    const std::string name = escaped(entry.name);
    text += "#EXTINF:-1 tvg-name=\"";
    text += name;
    text += '"';
    if (entry.logoURL) appendAttribute(text, "tvg-logo", entry.logoURL->absoluteString());
    if (entry.countryCode) appendAttribute(text, "tvg-country", *entry.countryCode);
    if (entry.groupTitle) appendAttribute(text, "group-title", *entry.groupTitle);
    text += ',';
    text += name;
    text += '\n';
    text += addressLine(entry.url);
    text += '\n';
  }
  return text;
}

}  // namespace M3UPlaylistWriter
