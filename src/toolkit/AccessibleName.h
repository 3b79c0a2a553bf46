#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/entry.h>
#include <gtkmm/widget.h>

// Screen readers announce a control by its accessible name. GTK gives one
// only to a button made with a text label; an icon button, a button holding
// a box, an entry, a slider or a menu button would be read by its type name.
// These give each control the text a sighted user reads on or beside it.
// Main loop only.

// Names `control` with `name`, for a control whose text is nowhere on screen.
void setAccessibleName(Gtk::Widget& control, const Glib::ustring& name);

// Names `control` by the text that `label` shows, whatever it shows later.
void nameByLabel(Gtk::Widget& control, Gtk::Widget& label);

// An icon control's tooltip is its one text, so it names the control too.
void setTooltipAndName(Gtk::Widget& control, const Glib::ustring& text);

// A field's prompt is what it asks for, so it names the field too.
void setPlaceholderAndName(Gtk::Entry& field, const Glib::ustring& prompt);
