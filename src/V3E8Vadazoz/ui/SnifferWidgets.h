#pragma once

#include <initializer_list>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

// Small pieces the finder's toolbar and popovers are made of; each is a
// managed widget. Main thread only.

// A label that shows its text as it is: never markup, no access key.
Gtk::Label* makePlainLabel(const std::string& text, std::initializer_list<const char*> styleClasses = {});

// A symbolic icon at `size` pixels.
Gtk::Image* makeSymbol(const char* iconName, int size, std::initializer_list<const char*> styleClasses = {});

// A frameless button showing only a symbol.
Gtk::Button* makeSymbolButton(const char* iconName, int size, std::initializer_list<const char*> styleClasses = {});

// Replaces the style classes `from` with `to` on `widget`.
void swapStyleClass(Gtk::Widget& widget, const char* from, const char* to);
