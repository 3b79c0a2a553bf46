/*
 * Copies a GResource file's bytes out by explicit size, so embedded zero bytes survive; a failed
 * lookup and an empty file look alike.
 */
#include "platform/ResourceText.h"

#include <gio/gio.h>

#include "platform/GLibPtr.h"

std::string resourceText(const std::string& path) {
  const GBytesPtr bytes(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return std::string();
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}
