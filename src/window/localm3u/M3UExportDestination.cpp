#include "window/localm3u/M3UExportDestination.h"


#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

constexpr const char* playlistExtension = "m3u";

// The date as the user's own calendar writes it; "" when ICU has no formatter.
std::string formattedDate(std::chrono::system_clock::time_point now) {
  UErrorCode status = U_ZERO_ERROR;
  // Built anew each time: an export is rare, and the default locale and time
  // zone may have changed since the last one.
  icu::SimpleDateFormat formatter(icu::UnicodeString("yyyy-MM-dd", -1, US_INV), icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return {};
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  icu::UnicodeString text;
  formatter.format(static_cast<UDate>(milliseconds.count()), text);
  std::string result;
  text.toUTF8String(result);
  return result;
}

}  // namespace

std::string defaultExportM3UFilename(std::chrono::system_clock::time_point now) {
  return "Velmora " + formattedDate(now) + "." + playlistExtension;
}

M3UExportDestination M3UExportDestination::forChosenFile(const std::filesystem::path& chosen) {
  const std::string name = chosen.filename().string();
  const std::size_t point = name.rfind('.');
  const bool hasExtension = point != std::string::npos && point != 0 && point + 1 < name.size();
  if (hasExtension || name.empty()) return {chosen, AddedExtension::no};
  std::filesystem::path file = chosen;
  file.replace_filename(name + (name.back() == '.' && name.size() > 1 ? "" : ".") + playlistExtension);
  return {std::move(file), AddedExtension::yes};
}

M3UExportStep M3UExportDestination::nextStep(ExistingFile existing) const {
  if (addedExtension == AddedExtension::yes && existing == ExistingFile::present) {
    return M3UExportStep::confirmReplacing;
  }
  return M3UExportStep::write;
}
