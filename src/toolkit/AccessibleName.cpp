/*
 * Hands names and label relations to GTK's C accessibility functions. The two helpers that also
 * set visible text pass one string to both places, so what is read aloud matches the tooltip or
 * prompt.
 */
#include "toolkit/AccessibleName.h"

#include <gtk/gtk.h>

void setAccessibleName(Gtk::Widget& control, const Glib::ustring& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(control.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

void nameByLabel(Gtk::Widget& control, Gtk::Widget& label) {
  // The relation takes a list of widgets ended by nullptr; the -1 then ends the list of relations.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(control.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY, label.gobj(),
                                 nullptr, -1);
}

void setTooltipAndName(Gtk::Widget& control, const Glib::ustring& text) {
  control.set_tooltip_text(text);
  setAccessibleName(control, text);
}

void setPlaceholderAndName(Gtk::Entry& field, const Glib::ustring& prompt) {
  field.set_placeholder_text(prompt);
  setAccessibleName(field, prompt);
}
