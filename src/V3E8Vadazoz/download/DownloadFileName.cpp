#include "V3E8Vadazoz/download/DownloadFileName.h"

#include <algorithm>

#include <sys/stat.h>

#include "platform/Text.h"

namespace DownloadFileName {
namespace {

bool isForbidden(char32_t c) {
  switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
      return true;
    default:
      return false;
  }
}

bool isControl(char32_t c) { return c <= 0x1F || c == 0x7F; }

// Without following links: a link, even a dangling one, is a taken name.
bool itemExists(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::string safeFilename(std::string_view name) {
  std::string replaced;
  replaced.reserve(name.size());
  for (std::size_t offset = 0; offset < name.size();) {
    const char32_t c = Text::decodeCodePoint(name, offset);
    Text::appendCodePoint(replaced, isForbidden(c) ? U'-' : c);
  }
  // Trimmed before the control characters go, so a name's trailing newline
  // or tab does not turn into a hyphen. A leading dot would hide the file,
  // and "." or ".." would name no file of its own: dots go at the start, and
  // white space they uncover too.
  std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(replaced);
  while (!trimmed.empty() && trimmed.front() == '.') {
    trimmed.remove_prefix(std::min(trimmed.find_first_not_of('.'), trimmed.size()));
    trimmed = Text::trimmedWhitespaceAndNewlines(trimmed);
  }
  std::string safe;
  safe.reserve(trimmed.size());
  for (const char c : trimmed) safe.push_back(isControl(static_cast<unsigned char>(c)) ? '-' : c);
  if (safe.empty()) return fallbackName;

  std::size_t characters = 100;
  std::string_view cut = Text::prefixCharacters(safe, characters);
  while (cut.size() > maximumBaseBytes && characters > 0) {
    cut = Text::prefixCharacters(safe, --characters);
  }
  if (cut.empty()) return fallbackName;
  return std::string(cut);
}

std::optional<std::filesystem::path> uniqueDestination(const std::filesystem::path& folder,
                                                       const std::optional<std::string>& name,
                                                       std::string_view fileExtension) {
  // The folder is the user's own choice, so a link to a folder is followed.
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return std::nullopt;
  const std::string base = safeFilename(name.value_or(fallbackName));
  const std::string extension(fileExtension);
  std::filesystem::path candidate = folder / (base + "." + extension);
  for (long long number = 2; itemExists(candidate); ++number) {
    candidate = folder / (base + " " + Text::formatInteger(number) + "." + extension);
  }
  return candidate;
}

}  // namespace DownloadFileName
