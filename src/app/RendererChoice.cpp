/*
 * Keeps the decision a pure function of passed-in values, while apply() does the reading and
 * writing of the environment.
 */
#include "app/RendererChoice.h"

#include <cstdlib>
#include <string>

#include "platform/SoftwareGraphics.h"

namespace RendererChoice {

Settings settingsFor(const char* videoOutput, const char* renderer, const char* gdkDebug, bool glIsSoftwareOnly) {
  // Only null counts as unset: a variable set to an empty string still blocks the cairo choice.
  if (videoOutput != nullptr || renderer != nullptr || !glIsSoftwareOnly) return {};
  return {"cairo", gdkDebug == nullptr ? "gl-disable" : ""};
}

void apply() {
  const Settings settings = settingsFor(std::getenv("VELMORA_VIDEO_OUTPUT"), std::getenv("GSK_RENDERER"),
                                        std::getenv("GDK_DEBUG"), SoftwareGraphics::isSoftwareOnlyHere());
  // The std::string copy supplies the terminating null that a string_view does not promise.
  if (!settings.renderer.empty()) setenv("GSK_RENDERER", std::string(settings.renderer).c_str(), 0);
  if (!settings.gdkDebug.empty()) setenv("GDK_DEBUG", std::string(settings.gdkDebug).c_str(), 0);
}

}  // namespace RendererChoice
