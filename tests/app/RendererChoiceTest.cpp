#include <gtest/gtest.h>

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

TEST(RendererChoiceTest, CairoOnlyWhereGlIsDrawnOnTheCpuAndTheUserChoseNothing) {
  struct Case {
    const char* videoOutput;
    const char* gskRenderer;
    bool glIsSoftwareOnly;
    std::string_view renderer;
  };
  for (const Case& test : {
           Case{nullptr, nullptr, true, "cairo"},
           Case{nullptr, nullptr, false, ""},
           Case{"gl", nullptr, true, ""},
           Case{"software", nullptr, true, ""},
           Case{"", nullptr, true, ""},
           Case{nullptr, "gl", true, ""},
           Case{nullptr, "", true, ""},
           Case{nullptr, "ngl", false, ""},
       }) {
    EXPECT_EQ(RendererChoice::rendererFor(test.videoOutput, test.gskRenderer, test.glIsSoftwareOnly), test.renderer)
        << (test.videoOutput ? test.videoOutput : "(unset)") << ' ' << (test.gskRenderer ? test.gskRenderer : "(unset)")
        << ' ' << test.glIsSoftwareOnly;
  }
}

// Each test runs in a process of its own, whose GTK has drawn nothing yet.
TEST(RendererChoiceTest, WithSoftwareGlOnlyAFileLaunchShowsTheSoftwarePictureDrawnWithCairo) {
  if (!SoftwareGraphics::isSoftwareOnlyHere()) GTEST_SKIP() << "this machine has a GPU";
  unsetenv("VELMORA_VIDEO_OUTPUT");
  unsetenv("GSK_RENDERER");
  TemporaryDirectory media;
  const auto clip = makeVideoClip(media.path(), 10, 320, 180);
  VelmoraApp app(testOptions(Gio::Application::Flags::NON_UNIQUE, {"libmpv", "null"}));
  bool softwarePicture = false;
  bool drawnWithCairo = false;
  const int status = runApp(app, {clip.string()}, [&] {
    if (app.videoArea()->videoFramesRendered() < 3) return false;
    softwarePicture = dynamic_cast<MpvVideoPicture*>(app.videoArea()) != nullptr;
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(app.mainWindow()->gobj()));
    drawnWithCairo = renderer && GSK_IS_CAIRO_RENDERER(renderer);
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(softwarePicture);
  EXPECT_TRUE(drawnWithCairo);
}
