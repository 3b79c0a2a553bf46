#include "app/RendererChoice.h"

#include <cstdlib>
#include <string>

#include "platform/SoftwareGraphics.h"

namespace RendererChoice {

std::string_view rendererFor(const char* videoOutput, const char* gskRenderer, bool glIsSoftwareOnly) {
  if (videoOutput != nullptr || gskRenderer != nullptr || !glIsSoftwareOnly) return {};
  return "cairo";
}

void apply() {
  const std::string_view renderer = rendererFor(std::getenv("VELMORA_VIDEO_OUTPUT"), std::getenv("GSK_RENDERER"),
                                                SoftwareGraphics::isSoftwareOnlyHere());
  if (!renderer.empty()) setenv("GSK_RENDERER", std::string(renderer).c_str(), 0);
}

}  // namespace RendererChoice
