#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Writes a whole file so that readers see either the old file or the new one,
// never a part: the bytes go to a new file beside the target, are flushed to
// the disk, and the new file then takes the target's name in one step. On any
// failure the temporary file is removed and the target is left as it was.
//
// Blocks for the disk: call it off the main loop. Safe on any thread.
namespace AtomicFileWriter {

// Replaces `file` with `contents`. A replaced regular file keeps its
// permissions; a new file gets the user's default ones. A symbolic link at
// `file` is replaced itself, never written through. Returns the user's sentence on failure, else nothing.
std::optional<std::string> replaceContents(const std::filesystem::path& file, std::string_view contents);

}  // namespace AtomicFileWriter
