/*
 * Takes one provider through the states of its window: no surface registered, window not yet
 * shown, shown, surface in another window, and hidden. The checks share one registry and build on
 * each other, so their order matters.
 */
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "recording/MainWindowCaptureProvider.h"
#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LabelSurface.h"

namespace {

constexpr int windowWidth = 320;
constexpr int windowHeight = 240;

}  // namespace

TEST(MainWindowCaptureProviderTest, OffersOnlyASurfaceInsideTheShownMainWindow) {
  gtkTestApplication();
  Gtk::Window window;
  // Without decorations the label can fill the window, so its width can reach windowWidth.
  window.set_decorated(false);
  window.set_default_size(windowWidth, windowHeight);
  Gtk::Label player("Player");
  window.set_child(player);
  LabelSurface surface(player);
  PlayerSurfaceRegistry registry;
  MainWindowCaptureProvider provider(window, registry);

  EXPECT_FALSE(provider.isSurfaceAvailable()) << "nothing is registered";
  registry.setSurface(surface);
  EXPECT_FALSE(provider.isSurfaceAvailable()) << "the window is not shown";

  window.present();
  // The size is measured below, so the wait covers the layout as well as the mapping.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_mapped() && player.get_width() == windowWidth; }));
  EXPECT_TRUE(provider.isSurfaceAvailable());
  const auto prepared = provider.prepare(PlayerRecordingQuality::normal);
  ASSERT_TRUE(std::holds_alternative<PixelSize>(prepared)) << std::get<RecorderFailure>(prepared).message;
  // The size is in device pixels: at a scale factor of 2, 320 by 240 becomes 640 by 480.
  EXPECT_EQ(std::get<PixelSize>(prepared), (PixelSize{windowWidth * window.get_scale_factor(),
                                                      windowHeight * window.get_scale_factor()}));

  Gtk::Window other;
  Gtk::Label otherPlayer("Elsewhere");
  other.set_child(otherPlayer);
  LabelSurface otherSurface(otherPlayer);
  registry.setSurface(otherSurface);
  EXPECT_FALSE(provider.isSurfaceAvailable()) << "the surface lies in another window";

  // With the right surface registered again, only the hidden window can explain the refusal.
  registry.setSurface(surface);
  window.hide();
  ASSERT_TRUE(runMainLoopUntil([&] { return !window.get_mapped(); }));
  EXPECT_FALSE(provider.isSurfaceAvailable()) << "the window is hidden";
}
