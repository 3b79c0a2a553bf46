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

// Whether `file` (or what a link leads to) is a FIFO, a socket or a device:
// things that have no end to read to, or that opening acts on. A name that
// cannot be looked at is none of them. It may wait on the disk: for workers.
bool isPipeSocketOrDevice(const std::filesystem::path& file);

}  // namespace LocalFile
