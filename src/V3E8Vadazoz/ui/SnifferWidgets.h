#pragma once

#include <initializer_list>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "toolkit/SymbolButton.h"

// Small pieces the finder's toolbar and popovers are made of; each is a
// managed widget. Main thread only.

// A label that shows its text as it is: never markup, no access key.
Gtk::Label* makePlainLabel(const std::string& text, std::initializer_list<const char*> styleClasses = {});

// An empty list's explanation: secondary, wrapped, centred, inset 24.
Gtk::Label* makeEmptyDetail(const std::string& text, const char* fontClass);

// A symbolic icon at `size` pixels.
Gtk::Image* makeSymbol(const char* iconName, int size, std::initializer_list<const char*> styleClasses = {});

// A frameless button showing only a symbol.
Gtk::Button* makeSymbolButton(const char* iconName, int size, std::initializer_list<const char*> styleClasses = {});

// A list row's frameless button showing only a symbol, as one widget; the
// style classes set the symbol's colour.
SymbolButton* makeRowSymbolButton(const char* iconName, int size,
                                  std::initializer_list<const char*> styleClasses = {});

// A popover's footer row, on the window's background.
Gtk::Box* makeFooterRow(int spacing);

// Replaces the style classes `from` with `to` on `widget`.
void swapStyleClass(Gtk::Widget& widget, const char* from, const char* to);
