#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace LocalFile {

// Reads a whole regular file (or a link to one) into `contents`, at most
// `maximumSize` bytes (0: no limit). Returns the user's sentence when it
// cannot be read, is no regular file or is larger, else nothing. Never waits
// for a writer, as a FIFO would make it.
std::optional<std::string> readAll(const std::filesystem::path& file, std::vector<std::uint8_t>& contents,
                                   std::size_t maximumSize = 0);

}  // namespace LocalFile
