/*
 * Checks that the installed style can be seen at work: the icon theme of the default display knows
 * each listed symbol, and a box with the black surface class is really painted black in a
 * screenshot.
 */
#include <gtest/gtest.h>

#include <gdkmm/display.h>
#include <gtkmm/box.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/WidgetScreenshot.h"
#include "toolkit/ApplicationStyle.h"

TEST(ApplicationStyleTest, OnceInstalledTheStylePaintsAndOurSymbolsAreFound) {
  // The test application installs the style as the application does.
  const auto application = gtkTestApplication();
  ApplicationStyle::install();
  // The theme belongs to a display, so the application has to be up before this lookup.
  const auto icons = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
  for (const char* name :
       {"velmora-play-rectangle-symbolic", "velmora-rectangle-symbolic", "velmora-rectangle-portrait-symbolic",
        "velmora-rectangle-portrait-fill-symbolic", "velmora-hand-draw-symbolic", "velmora-viewfinder-symbolic",
        "velmora-record-circle-symbolic", "velmora-record-circle-fill-symbolic", "velmora-globe-symbolic"}) {
    EXPECT_TRUE(icons->has_icon(name)) << name;
  }

  Gtk::Window window;
  window.set_default_size(120, 80);
  Gtk::Box ground;
  ground.add_css_class("velmora-surface-black");
  window.set_child(ground);
  window.present();
  // An unmapped or zero-sized box has no pixels to capture.
  ASSERT_TRUE(runMainLoopUntil([&] { return ground.get_mapped() && ground.get_width() > 0; }));
  const WidgetScreenshot shot(ground);
  // One point near the corner and one in the middle of the 120 × 80 window.
  expectHues(shot, {{2, 2, Hue::black}, {60, 40, Hue::black}});
  // ground is destroyed before window, so it leaves the window first.
  window.unset_child();
  window.destroy();
}
