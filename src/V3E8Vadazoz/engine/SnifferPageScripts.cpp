/*
 * Reads each page script from the resource bundle at its first use and keeps it, so later calls
 * return the same string by reference.
 */
#include "V3E8Vadazoz/engine/SnifferPageScripts.h"

#include "platform/ResourceText.h"

extern "C" void velmora_engine_register_resource(void);

namespace SnifferPageScripts {
namespace {

std::string script(const char* name) {
  // Must run before the first lookup; the static does it once, whichever script is asked for
  // first.
  static const bool registered = (velmora_engine_register_resource(), true);
  (void)registered;
  return resourceText(std::string("/org/velmora/Velmora/scripts/") + name);
}

}  // namespace

const std::string& clearMedia() {
  static const std::string text = script("finder-clear-media.js");
  return text;
}

const std::string& pauseMedia() {
  static const std::string text = script("finder-pause-media.js");
  return text;
}

}  // namespace SnifferPageScripts
