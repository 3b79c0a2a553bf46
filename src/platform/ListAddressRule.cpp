/*
 * Decides by scheme, host and file type whether a list entry may be followed, and turns permitted
 * entries into what the player opens.
 */
#include "platform/ListAddressRule.h"

#include <sys/stat.h>

namespace ListAddressRule {

bool allows(const Url& address, ListSource source) {
  if (address.isWebURL()) return address.host().has_value();
  // A host would be read one way here and another by mpv.
  if (source != ListSource::localFile || !address.isFileURL() || address.host()) return false;
  const std::optional<std::string> path = address.filePath();
  struct stat status {};
  // stat follows links, so a link is judged by its target; a missing file is refused.
  return path && ::stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<std::string> playerTarget(std::string_view address, ListSource source) {
  // "/a/b.ts" is taken as a path, everything else as a URL that must carry a scheme.
  const std::optional<Url> url = address.starts_with('/') ? Url::fromFilePath(address) : Url::parse(address);
  if (!url || !url->hasScheme() || !allows(*url, source)) return std::nullopt;
  if (url->isFileURL()) return url->filePath();
  return std::string(address);
}

std::optional<ListSource> sourceOf(const Url& address) {
  if (address.isWebURL()) return ListSource::web;
  if (address.isFileURL()) return ListSource::localFile;
  return std::nullopt;
}

}  // namespace ListAddressRule
