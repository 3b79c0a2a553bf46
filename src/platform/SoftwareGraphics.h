#pragma once

#include <filesystem>
#include <string_view>

// Whether OpenGL on this machine is drawn on the CPU only (Mesa's llvmpipe):
// no GPU device a process could open, or Mesa told to draw in software. Told
// from a look at /dev and the environment, so it is known before GTK opens
// the display and without starting any GL.
namespace SoftwareGraphics {

struct Devices {
  // A DRM render node: /dev/dri/renderD128 and on.
  bool renderNode = false;
  // NVIDIA's own driver, which may run without DRM nodes.
  bool nvidia = false;
};

// The devices under `dev` (normally /dev).
Devices devicesIn(const std::filesystem::path& dev);

// `libglAlwaysSoftware` is the value of LIBGL_ALWAYS_SOFTWARE (empty when it
// is unset); Mesa reads any value but "0" and "false" as yes.
bool isSoftwareOnly(const Devices& devices, std::string_view libglAlwaysSoftware);

// Both read here, once in the process.
bool isSoftwareOnlyHere();

}  // namespace SoftwareGraphics
