/*
 * Builds the playlist text and replaces the file in a background job, then delivers one `Result`
 * through the completion, provided the exporter still exists.
 */
#include "window/localm3u/LocalM3UExporter.h"

#include <new>

#include "platform/AtomicFileWriter.h"
#include "window/localm3u/M3UPlaylistWriter.h"

void LocalM3UExporter::exportEntries(std::vector<PlaylistEntry> entries, std::filesystem::path file,
                                     Completion completion) {
  scheduler_.runInBackground(
      // Runs on a worker thread; it owns its copy of the entries.
      [entries = std::move(entries), file]() mutable -> Result {
        try {
          std::string text = M3UPlaylistWriter::playlistText(entries);
          // Swapping with an empty vector frees the entries before the write, where `clear()`
          // would keep the capacity; the lambda is `mutable` for this.
          std::vector<PlaylistEntry>().swap(entries);
          if (auto failure = AtomicFileWriter::replaceContents(file, text)) return {std::nullopt, std::move(failure)};
        } catch (const std::bad_alloc&) {
          return {std::nullopt, std::string("There is not enough memory to write the playlist.")};
        }
        return {"Exported: " + file.filename().string(), std::nullopt};
      },
      [alive = lifetime_.token(), completion = std::move(completion)](Result result) {
        // An empty completion is allowed and simply skipped.
        if (alive && completion) completion(std::move(result));
      });
}
