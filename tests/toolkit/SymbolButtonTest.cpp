#include <gtest/gtest.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "support/gtk/WidgetScreenshot.h"
#include "toolkit/SymbolButton.h"

namespace {

class SymbolButtonTest : public ::testing::Test {
protected:
  SymbolButtonTest() {
    style->load_from_data(
        "button.symbol-test { color: red; background: none; border: none; box-shadow: none;"
        " min-width: 0; min-height: 0; padding: 4px; }");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), style,
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    button.add_css_class("symbol-test");
    button.signalClicked().connect([this] { ++clicks; });
    button.set_halign(Gtk::Align::START);
    button.set_valign(Gtk::Align::START);
    window.set_child(button);
    window.set_default_size(100, 100);
    window.present();
    EXPECT_TRUE(runMainLoopUntil([&] { return button.get_mapped() && button.get_width() > 0; }));
  }
  ~SymbolButtonTest() override {
    window.destroy();
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), style);
  }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  Glib::RefPtr<Gtk::CssProvider> style = Gtk::CssProvider::create();
  SymbolButton button{"velmora-record-circle-fill-symbolic", 16};
  Gtk::Window window;
  int clicks = 0;
};

TEST_F(SymbolButtonTest, IsOneButtonWidgetThatTakesClicksAndKeys) {
  EXPECT_EQ(button.get_first_child(), nullptr) << "it draws its symbol itself";
  EXPECT_STREQ(gtk_widget_get_css_name(GTK_WIDGET(button.gobj())), "button") << "the button rules apply";
  EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(button.gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
  EXPECT_TRUE(button.get_focusable());
  int least = 0, wanted = 0, ignored = 0;
  button.measure(Gtk::Orientation::HORIZONTAL, -1, least, wanted, ignored, ignored);
  EXPECT_EQ(wanted, 16 + 8) << "its symbol inside the style's padding";

  clickSymbolButton(button);
  EXPECT_EQ(clicks, 1);
  for (guint key : {GDK_KEY_Return, GDK_KEY_space}) EXPECT_TRUE(pressKeyOnSymbolButton(button, key));
  EXPECT_FALSE(pressKeyOnSymbolButton(button, GDK_KEY_a));
  EXPECT_EQ(clicks, 3);
}

TEST_F(SymbolButtonTest, DrawsItsSymbolCentredInItsStylesColour) {
  const auto redAtCentre = [&] {
    const WidgetScreenshot drawn(button);
    return drawn.hueAt(drawn.width() / 2, drawn.height() / 2) == Hue::red;
  };
  EXPECT_TRUE(redAtCentre());
  EXPECT_EQ(WidgetScreenshot(button).colorAt(1, 1).alpha, 0) << "nothing in the padding";
  button.setSymbol("velmora-rectangle-symbolic");
  EXPECT_EQ(button.symbol(), "velmora-rectangle-symbolic");
  EXPECT_FALSE(redAtCentre()) << "an outline's middle is empty";
}

}  // namespace
