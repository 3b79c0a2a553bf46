#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

// Writes a whole file so that readers see either the old file or the new one,
// never a part: the bytes go to a new file beside the target, are flushed to
// the disk, and the new file then takes the target's name in one step. On any
// failure the new file is removed and the target is left as it was.
//
// The new file has no name while it is written (O_TMPFILE): a write killed
// half way leaves nothing behind. It is given a temporary name only once it
// is complete, just before it takes the target's. Where the file system has
// no unnamed files, the new file is named from the start instead.
//
// Blocks for the disk: call it off the main loop. Safe on any thread.
namespace AtomicFileWriter {

enum class NewFile {
  unnamedWhereSupported,
  // What a file system without unnamed files gets, for tests of that way.
  namedFromTheStart,
};

struct Options {
  NewFile newFile = NewFile::unnamedWhereSupported;
  // The new file's permissions; absent, a replaced regular file keeps its
  // own and a new file gets the user's default ones.
  std::optional<mode_t> permissions{};
  // How the temporary names begin; six letters and digits follow. Absent,
  // they read ".velmora-<random>.tmp". An owner that sweeps up after a
  // killed write names them so that it knows its own.
  std::optional<std::string> temporaryPrefix{};
};

// Replaces `file` with `contents`. A symbolic link at `file` is replaced
// itself, never written through. Returns the user's sentence on failure,
// else nothing.
std::optional<std::string> replaceContents(const std::filesystem::path& file, std::string_view contents,
                                           const Options& options = {});
inline std::optional<std::string> replaceContents(const std::filesystem::path& file, std::string_view contents,
                                                  NewFile newFile) {
  return replaceContents(file, contents, Options{.newFile = newFile});
}

}  // namespace AtomicFileWriter
