#pragma once

#include <chrono>
#include <filesystem>
#include <string>

// The file an M3U export writes, decided from what the user chose in the save
// panel. Pure; safe on any thread.

// The name the save panel proposes: "Velmora ", the date of `now` as
// "yyyy-MM-dd" in the user's locale, calendar and time zone (the year is 2569
// under the Thai Buddhist calendar), then ".m3u".
std::string defaultExportM3UFilename(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

enum class AddedExtension { no, yes };
enum class ExistingFile { absent, present };
enum class M3UExportStep { write, confirmReplacing };

struct M3UExportDestination {
  // A chosen name without an extension gets ".m3u" ("Evening" becomes
  // "Evening.m3u", "Evening." becomes "Evening.m3u"); a name with any
  // extension is kept as typed. A name that only starts with a point, such
  // as ".m3u", has no extension.
  static M3UExportDestination forChosenFile(const std::filesystem::path& chosen);

  // What to do once it is known whether something exists at `file`. The
  // panel already asked before replacing the name as typed; a name that
  // gained ".m3u" may name another file, which is replaced only after the
  // user confirms it.
  M3UExportStep nextStep(ExistingFile existing) const;

  std::filesystem::path file;
  AddedExtension addedExtension = AddedExtension::no;
};
