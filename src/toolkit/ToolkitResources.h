#pragma once

#include <string>

// The toolkit's resource bundle (style sheets, symbols, page scripts).
namespace ToolkitResources {

// Registers the bundle once; registered by hand because a static library's
// self-registering constructor would be dropped by the linker.
void registerOnce();
// The text of the bundle's file at `path` ("/org/velmora/Velmora/..."), empty
// when there is none.
std::string text(const char* path);

}  // namespace ToolkitResources
