#pragma once

#include <string_view>

// GTK's renderer for the process, chosen before GTK draws anything.
namespace RendererChoice {

// The GSK_RENDERER value to set, or empty to leave GTK's own choice: cairo
// where OpenGL is drawn on the CPU only and the user named neither the video
// output (VELMORA_VIDEO_OUTPUT) nor GTK's renderer. There the window and
// mpv's software picture are drawn without GL: no GL renderer set-up and
// shader compiles before the first frame, no llvmpipe pass per frame. Web
// views still show, their pages' GL pictures read back. The arguments are
// the two variables' values (null when unset).
std::string_view rendererFor(const char* videoOutput, const char* gskRenderer, bool glIsSoftwareOnly);

// Sets it in the process's environment; before GTK makes its first window.
void apply();

}  // namespace RendererChoice
