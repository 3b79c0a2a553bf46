/*
 * Registers the embedded resource bundle on the first call and does so before each read, so
 * reading a text needs no set-up.
 */
#include "toolkit/ToolkitResources.h"

#include "platform/ResourceText.h"

extern "C" void velmora_toolkit_register_resource(void);

namespace ToolkitResources {

void registerOnce() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  velmora_toolkit_register_resource();
}

std::string text(const char* path) {
  registerOnce();
  return resourceText(path);
}

}  // namespace ToolkitResources
