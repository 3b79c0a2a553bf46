#pragma once

#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

// The controllers of `widget` named `name`. The widget keeps its
// controllers, so the pointers stay valid while it lives.
std::vector<GtkEventController*> controllersNamed(Gtk::Widget& widget, std::string_view name);

// GTK 4 offers no public way to inject input, so tests emit a key
// controller's own signals, as the toolkit does for a real key. Returns
// whether a handler took the press.
bool pressKey(GtkEventController* keys, guint keyval, guint keycode, GdkModifierType state = GdkModifierType(0));
void releaseKey(GtkEventController* keys, guint keyval, guint keycode);

// The action bound to `trigger` ("Escape", "<Control>k") in the widget's own
// shortcut controllers, or null. The controllers keep their shortcuts, so
// the action stays valid while the widget lives.
GtkShortcutAction* shortcutAction(Gtk::Widget& widget, const char* trigger);
