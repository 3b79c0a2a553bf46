#pragma once

#include <string_view>

// How GTK draws the process, chosen before GTK starts.
namespace RendererChoice {

// What to set in the environment; an empty value is left alone.
struct Settings {
  // GSK_RENDERER.
  std::string_view renderer;
  // GDK_DEBUG.
  std::string_view gdkDebug;
  bool operator==(const Settings&) const = default;
};

// Where OpenGL is drawn on the CPU only and the user named neither the video
// output (VELMORA_VIDEO_OUTPUT) nor GTK's renderer, GTK draws with cairo and
// without GL at all (GDK's gl-disable, unless GDK_DEBUG is set already): the
// window and mpv's software picture cost no llvmpipe pass per frame, and
// launch skips loading the GL driver with the display and GTK's GL set-up
// before the first frame. Web views still show, their pages drawn by WebKit
// without GL. Elsewhere nothing is set. The arguments are the variables'
// values (null when unset).
Settings settingsFor(const char* videoOutput, const char* renderer, const char* gdkDebug, bool glIsSoftwareOnly);

// Sets them in the process's environment, before GTK opens the display.
// Programs Velmora starts (a file manager showing a recording) inherit them;
// on such a machine they draw best that way too.
void apply();

}  // namespace RendererChoice
