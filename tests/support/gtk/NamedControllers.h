#pragma once

#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

// The event controllers of `widget` named `name`. The widget keeps its
// controllers, so the pointers stay valid while it lives.
std::vector<GtkEventController*> controllersNamed(Gtk::Widget& widget, std::string_view name);
