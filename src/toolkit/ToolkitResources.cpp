#include "toolkit/ToolkitResources.h"

#include <gio/gio.h>

#include "platform/GLibPtr.h"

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
  const GBytesPtr bytes(g_resources_lookup_data(path, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return std::string();
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}

}  // namespace ToolkitResources
