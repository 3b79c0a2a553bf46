/*
 * Looks for GPU nodes under a device directory, weighs them against an environment value and keeps
 * the first verdict.
 */
#include "platform/SoftwareGraphics.h"

#include <cstdlib>
#include <system_error>

namespace SoftwareGraphics {

Devices devicesIn(const std::filesystem::path& dev) {
  Devices devices;
  std::error_code error;
  // Without a dri directory, `error` is set, the loop is skipped and renderNode stays false.
  for (std::filesystem::directory_iterator entry(dev / "dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) devices.renderNode = true;
  }
  devices.nvidia = std::filesystem::exists(dev / "nvidiactl", error);
  return devices;
}

bool isSoftwareOnly(const Devices& devices, std::string_view libglAlwaysSoftware) {
  // With "0" the devices still decide; "1" wins even over a present GPU.
  if (!libglAlwaysSoftware.empty() && libglAlwaysSoftware != "0" && libglAlwaysSoftware != "false") return true;
  return !devices.renderNode && !devices.nvidia;
}

bool isSoftwareOnlyHere() {
  // Asked for GTK's renderer and again for the video output: one answer.
  static const bool answer = [] {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    // A string_view cannot be built from null, so an unset variable becomes empty.
    return isSoftwareOnly(devicesIn("/dev"), forced ? forced : "");
  }();
  return answer;
}

}  // namespace SoftwareGraphics
