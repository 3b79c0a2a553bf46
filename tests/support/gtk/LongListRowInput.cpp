/*
 * Turns test input into signals on the named gestures and key controllers of rows and symbol
 * buttons. Each helper first looks its controller up, and emits nothing if there is none. Primary
 * clicks first run the main loop until the widget is mapped and has a width.
 */
#include "support/gtk/LongListRowInput.h"

#include <gtest/gtest.h>

#include "support/MainLoop.h"
#include "support/gtk/KeyControllers.h"

namespace {

GtkEventController* controller(Gtk::Widget& row, const char* name) {
  const std::vector<GtkEventController*> found = controllersNamed(row, name);
  // A missing or duplicated name fails the test without stopping it; with duplicates the first is
  // used.
  EXPECT_EQ(found.size(), 1u) << name;
  return found.empty() ? nullptr : found.front();
}

}  // namespace

void clickRow(LongListRow& row, double x, double y) {
  // A pointer reaches a row only once it is on screen and laid out.
  EXPECT_TRUE(runMainLoopUntil([&] { return row.get_mapped() && row.get_width() > 0; }));
  if (GtkEventController* click = controller(row, "long-list-row-click")) {
    // The 1 is the press count, so this is a single click.
    g_signal_emit_by_name(click, "pressed", 1, x, y);
    g_signal_emit_by_name(click, "released", 1, x, y);
  }
}

void secondaryClickRow(LongListRow& row, double x, double y) {
  // Only the press is emitted, and without waiting for layout.
  if (GtkEventController* click = controller(row, "long-list-row-menu-click"))
    g_signal_emit_by_name(click, "pressed", 1, x, y);
}

bool pressKeyOnRow(LongListRow& row, guint keyval) {
  GtkEventController* keys = controller(row, "long-list-row-keys");
  // False means either that no controller was found or that the key was not taken. The hardware
  // keycode is 0, so handlers can go by keyval alone.
  return keys && pressKey(keys, keyval, 0);
}

void clickSymbolButton(SymbolButton& button) {
  EXPECT_TRUE(runMainLoopUntil([&] { return button.get_mapped() && button.get_width() > 0; }));
  if (GtkEventController* click = controller(button, "symbol-button-click")) {
    // Clicks the centre: a 40 by 30 button is hit at 20, 15.
    const double x = button.get_width() / 2.0;
    const double y = button.get_height() / 2.0;
    g_signal_emit_by_name(click, "pressed", 1, x, y);
    g_signal_emit_by_name(click, "released", 1, x, y);
  }
}

bool pressKeyOnSymbolButton(SymbolButton& button, guint keyval) {
  GtkEventController* keys = controller(button, "symbol-button-keys");
  return keys && pressKey(keys, keyval, 0);
}
