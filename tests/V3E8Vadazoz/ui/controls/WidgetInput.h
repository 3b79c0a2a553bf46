#pragma once

#include <string>

#include <glib-object.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/editable.h>
#include <gtkmm/entry.h>

#include "support/gtk/LongListRowInput.h"

// What the user's input does to a control, at once and without the pointer:
// a button's click (GTK's own activation waits for its pressed look), Return
// in a field, typing that replaces a field's text or adds to its end.
inline void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
inline void click(SymbolButton& button) { clickSymbolButton(button); }
inline void pressReturn(Gtk::Entry& field) { g_signal_emit_by_name(field.gobj(), "activate"); }
inline void type(Gtk::Editable& field, const std::string& text) { field.set_text(text); }
inline void typeAtEnd(Gtk::Editable& field, const std::string& text) {
  int position = -1;
  gtk_editable_insert_text(field.gobj(), text.c_str(), -1, &position);
}
