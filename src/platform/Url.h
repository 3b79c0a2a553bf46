#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An address with the rules a user of a desktop media player expects from
// pasted text and real playlists: characters an address cannot hold in its
// path, query or fragment (space, non-ASCII, `"<>\^`{|}` and a lone "%") are
// percent-encoded as UTF-8, so such text still parses; text that forms no
// address at all (a bad host, a port out of range, control characters) does
// not. The last "@" of the authority ends the user information, and any
// earlier one is escaped, so every reader of the text finds the same host.
// An Url is either absolute (it has a scheme) or a relative reference.
//
// The value is one string plus offsets into it, so lists of many thousands of
// entries stay small. Safe to copy and use on any thread.
class Url {
public:
  struct QueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const QueryItem&) const = default;
  };

  // Parses `text` as an absolute address or a relative reference.
  static std::optional<Url> parse(std::string_view text);
  // Parses `text` and resolves it against `base` when it is relative (an
  // absolute `text` needs no base and reads as written). The result is
  // absolute when `base` is; a relative `base` leaves `text` as it stands.
  static std::optional<Url> parse(std::string_view text, const Url& base);
  // A file address for an absolute local path.
  static std::optional<Url> fromFilePath(std::string_view absolutePath);

  // The whole address as given (after the encoding described above), or the
  // resolved text for an address parsed against a base.
  const std::string& absoluteString() const { return text_; }

  // As written; empty for a relative reference.
  std::string_view scheme() const;
  bool hasScheme() const { return schemeEnd_ > 0; }
  bool isFileURL() const;
  // Whether the scheme is http or https, in any letter case.
  bool isWebURL() const;

  // Decoded host, without the brackets of an IPv6 literal; absent when the
  // address has no authority or an empty host. Letter case is kept as written;
  // an international name, written out or escaped, is held in its ASCII
  // (punycode) form. It is the host libsoup contacts for the text, decodes to
  // UTF-8 without control characters, and an IP literal is a valid IPv6
  // address (with an optional zone, "fe80::1%eth0").
  std::optional<std::string> host() const;
  std::optional<int> port() const;

  // The encoded path, exactly as it stands in the text.
  std::string_view encodedPath() const;
  // The decoded path (trailing slash kept off, like pathComponents).
  std::string path() const;
  // "/" first for an absolute path, then each decoded segment; a trailing
  // slash adds nothing. A segment that does not decode stays as written.
  std::vector<std::string> pathComponents() const;
  // The last element of pathComponents(), "/" for the root, "" for no path.
  std::string lastPathComponent() const;
  // What follows the last "." of the last path component ("" when none, or
  // when the only point starts the component).
  std::string pathExtension() const;
  // The last path component without ".extension".
  std::string lastPathComponentDeletingExtension() const;

  std::optional<std::string_view> encodedQuery() const;
  // Query items split at "&" and the first "=", percent-decoded, "+" kept as
  // it is. Empty when there is no query.
  std::vector<QueryItem> queryItems() const;
  std::optional<std::string_view> encodedFragment() const;

  // For a file address: the decoded local path (bytes, not necessarily
  // UTF-8), trailing slash kept off; absent when it would hold a NUL.
  std::optional<std::string> filePath() const;

  bool operator==(const Url& other) const { return text_ == other.text_; }

private:
  Url() = default;
  static std::optional<Url> resolve(const Url& reference, const Url& base);
  std::size_t appendAuthority(std::string_view text, std::size_t begin);
  bool appendRegisteredName(std::string_view host);
  bool appendInternationalHost(std::string_view host);
  bool hasAuthority() const;
  std::string_view encodedAuthority() const;

  std::string text_;
  // Offsets into text_. Components that are absent have begin == absent; an
  // authority with an empty host has hostBegin_ == hostEnd_.
  static constexpr std::uint32_t absent = UINT32_MAX;
  std::uint32_t schemeEnd_ = 0;       // index of ':' (0: no scheme)
  std::uint32_t hostBegin_ = absent;  // inside the authority, after userinfo
  std::uint32_t hostEnd_ = absent;
  std::uint32_t pathBegin_ = 0;
  std::uint32_t pathEnd_ = 0;
  std::uint32_t queryBegin_ = absent;  // after '?'
  std::uint32_t fragmentBegin_ = absent;  // after '#'
  std::int32_t port_ = -1;
};

template <>
struct std::hash<Url> {
  std::size_t operator()(const Url& url) const noexcept {
    return std::hash<std::string>{}(url.absoluteString());
  }
};
