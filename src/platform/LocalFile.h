#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace LocalFile {

// Reads a whole file into `contents`. Returns the user's sentence when it
// cannot be read, else nothing.
std::optional<std::string> readAll(const std::filesystem::path& file, std::vector<std::uint8_t>& contents);

}  // namespace LocalFile
