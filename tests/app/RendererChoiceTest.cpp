/*
 * Checks the choice of renderer first as a plain function of its inputs, then by its effect on a
 * running application. The first test feeds settingsFor a table of values and compares the
 * settings it returns. The second plays a clip through runApp and looks at the live window and the
 * process's own memory map.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "AppRunner.h"
#include "app/RendererChoice.h"
#include "app/VelmoraApp.h"
#include "platform/SoftwareGraphics.h"
#include "support/MediaFixtures.h"
#include "support/TemporaryDirectory.h"
#include "surface/MpvVideoPicture.h"

TEST(RendererChoiceTest, CairoWithoutGlOnlyWhereGlIsDrawnOnTheCpuAndTheUserChoseNothing) {
  using Settings = RendererChoice::Settings;
  struct Case {
    const char* videoOutput;
    const char* renderer;
    const char* gdkDebug;
    bool glIsSoftwareOnly;
    Settings settings;
  };
  // A null pointer stands for an unset variable and differs from an empty string: with software
  // GL, three nulls give cairo and gl-disable, while an empty videoOutput or renderer already
  // counts as a choice and gives empty settings. A gdkDebug of "events" keeps cairo but leaves out
  // gl-disable.
  for (const Case& test : {
           Case{nullptr, nullptr, nullptr, true, {"cairo", "gl-disable"}},
           Case{nullptr, nullptr, "events", true, {"cairo", ""}},
           Case{nullptr, nullptr, nullptr, false, {}},
           Case{"gl", nullptr, nullptr, true, {}},
           Case{"software", nullptr, nullptr, true, {}},
           Case{"", nullptr, nullptr, true, {}},
           Case{nullptr, "gl", nullptr, true, {}},
           Case{nullptr, "", nullptr, true, {}},
           Case{nullptr, "ngl", nullptr, false, {}},
       }) {
    const Settings settings =
        RendererChoice::settingsFor(test.videoOutput, test.renderer, test.gdkDebug, test.glIsSoftwareOnly);
    EXPECT_EQ(settings, test.settings) << (test.videoOutput ? test.videoOutput : "(unset)") << ' '
                                       << (test.renderer ? test.renderer : "(unset)") << ' '
                                       << (test.gdkDebug ? test.gdkDebug : "(unset)") << ' ' << test.glIsSoftwareOnly
                                       << " gives " << settings.renderer << ' ' << settings.gdkDebug;
  }
}

// Each test runs in a process of its own, whose GTK has drawn nothing yet.
TEST(RendererChoiceTest, WithSoftwareGlOnlyAFileLaunchShowsTheSoftwarePictureDrawnWithCairoAndLoadsNoGlDriver) {
  if (!SoftwareGraphics::isSoftwareOnlyHere()) GTEST_SKIP() << "this machine has a GPU";
  // Values inherited from the caller's environment would count as the user's choice, so they go
  // before the application is built.
  unsetenv("VELMORA_VIDEO_OUTPUT");
  unsetenv("GSK_RENDERER");
  unsetenv("GDK_DEBUG");
  TemporaryDirectory media;
  const auto clip = makeVideoClip(media.path(), 10, 320, 180);
  VelmoraApp app(testOptions(Gio::Application::Flags::NON_UNIQUE, {"libmpv", "null"}));
  bool softwarePicture = false;
  bool drawnWithCairo = false;
  // This text fails the last check if the step never gets as far as reading the map.
  std::string glLibraries = "not looked at";
  const int status = runApp(app, {clip.string()}, [&] {
    if (app.videoArea()->videoFramesRendered() < 3) return false;
    // Looked at inside the step, because runApp closes the window once it returns true.
    softwarePicture = dynamic_cast<MpvVideoPicture*>(app.videoArea()) != nullptr;
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(app.mainWindow()->gobj()));
    drawnWithCairo = renderer && GSK_IS_CAIRO_RENDERER(renderer);
    std::ifstream maps("/proc/self/maps");
    glLibraries.clear();
    for (std::string line; std::getline(maps, line);) {
      if (line.find("mesa") != std::string::npos || line.find("_dri.so") != std::string::npos) {
        // The path is the last field of a map line, so the text after the last space names the
        // library.
        glLibraries += line.substr(line.rfind(' ') + 1) + '\n';
      }
    }
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(softwarePicture);
  EXPECT_TRUE(drawnWithCairo);
  EXPECT_EQ(glLibraries, "") << "no GL driver is loaded";
}
