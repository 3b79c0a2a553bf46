#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Names for downloaded files. Pure apart from looking at the folder; safe on
// any thread.
namespace DownloadFileName {

// The base used when no name is given or nothing of it is left.
inline constexpr const char* fallbackName = "HLS Video";
// Bytes a base name may take: the file system allows 255 per name, and
// " NN.ext" (any 64-bit number, an extension of up to four bytes) must fit.
inline constexpr std::size_t maximumBaseBytes = 255 - 26;

// `name` made safe as a file name: path and shell-special characters and
// control characters become "-", white space at both ends and dots at the
// start go (so the file is never hidden), at most 100 characters and
// maximumBaseBytes bytes, never empty. Bytes that are not UTF-8 become U+FFFD.
std::string safeFilename(std::string_view name);

// The first free name in `folder`: "base.ext", then "base 2.ext",
// "base 3.ext"… Absent when `folder` does not exist. An item of any kind
// counts as taken, a dangling symbolic link too. Nothing is created.
std::optional<std::filesystem::path> uniqueDestination(const std::filesystem::path& folder,
                                                       const std::optional<std::string>& name,
                                                       std::string_view fileExtension);

}  // namespace DownloadFileName
