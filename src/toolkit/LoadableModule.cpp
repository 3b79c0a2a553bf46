#include "toolkit/LoadableModule.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <glib.h>
#include <gmodule.h>

namespace LoadableModule {

namespace {

// Whether `path` lies inside `folder`, both absolute and normal.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

std::vector<std::filesystem::path> candidates(const char* fileName) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return files;
  files.push_back(program.parent_path().parent_path() / "lib" / "velmora" / fileName);
  // The build's own folder only for programs of that build (tests, benches):
  // an installed program never runs code from where it was built.
  const std::filesystem::path buildFolder(VELMORA_BUILD_DIR);
  if (isInside(program, buildFolder)) files.push_back(std::filesystem::path(VELMORA_BUILD_MODULE_DIR) / fileName);
  return files;
}

}  // namespace

void* symbol(const char* fileName, const char* symbolName) {
  for (const auto& file : candidates(fileName)) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    GModule* module = g_module_open(file.c_str(), G_MODULE_BIND_LOCAL);
    if (!module) {
      g_warning("%s cannot be loaded: %s", file.c_str(), g_module_error());
      return nullptr;
    }
    gpointer address = nullptr;
    if (!g_module_symbol(module, symbolName, &address) || !address) {
      g_warning("%s has no %s", file.c_str(), symbolName);
      g_module_close(module);
      return nullptr;
    }
    // Such libraries keep threads and registrations for the process.
    g_module_make_resident(module);
    return address;
  }
  g_warning("Velmora's module %s is missing", fileName);
  return nullptr;
}

}  // namespace LoadableModule
