/*
 * Builds small widgets with make_managed, so the container they are added to owns them and callers
 * delete nothing. The other builders reuse makePlainLabel and makeSymbol where they can. Style
 * classes passed in are added to the fixed ones.
 */
#include "V3E8Vadazoz/ui/SnifferWidgets.h"

#include <gtkmm/box.h>

Gtk::Label* makePlainLabel(const std::string& text, std::initializer_list<const char*> styleClasses) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  // With both off, a text such as "<b>Q_A</b>" shows every character, brackets and underscore
  // included.
  label->set_use_markup(false);
  label->set_use_underline(false);
  label->set_text(text);
  for (const char* name : styleClasses) label->add_css_class(name);
  return label;
}

Gtk::Label* makeEmptyDetail(const std::string& text, const char* fontClass) {
  auto* label = makePlainLabel(text, {fontClass, "velmora-finder-secondary"});
  label->set_wrap(true);
  // Centres the wrapped lines against each other; it does not place the label in its parent.
  label->set_justify(Gtk::Justification::CENTER);
  label->set_margin_start(24);
  label->set_margin_end(24);
  return label;
}

Gtk::Image* makeSymbol(const char* iconName, int size, std::initializer_list<const char*> styleClasses) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(iconName);
  image->set_pixel_size(size);
  for (const char* name : styleClasses) image->add_css_class(name);
  return image;
}

Gtk::Button* makeSymbolButton(const char* iconName, int size, std::initializer_list<const char*> styleClasses) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("flat");
  button->add_css_class("velmora-finder-icon-button");
  button->set_valign(Gtk::Align::CENTER);
  // The style classes go to the image here, whereas makeRowSymbolButton puts them on the button
  // itself.
  button->set_child(*makeSymbol(iconName, size, styleClasses));
  return button;
}

SymbolButton* makeRowSymbolButton(const char* iconName, int size, std::initializer_list<const char*> styleClasses) {
  auto* button = Gtk::make_managed<SymbolButton>(iconName, size);
  button->add_css_class("flat");
  button->add_css_class("velmora-finder-icon-button");
  button->set_valign(Gtk::Align::CENTER);
  // A click leaves the keyboard focus where it was; the Tab key can still reach the button.
  button->set_focus_on_click(false);
  for (const char* name : styleClasses) button->add_css_class(name);
  return button;
}

void swapStyleClass(Gtk::Widget& widget, const char* from, const char* to) {
  // Removing first matters when both names are equal: the class then stays set.
  widget.remove_css_class(from);
  widget.add_css_class(to);
}

Gtk::Box* makeFooterRow(int spacing) {
  constexpr int inset = 14;
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
  row->add_css_class("velmora-finder-footer");
  // Margins lie outside the row's own background and add 28 pixels to its width and 16 to its
  // height.
  row->set_margin_start(inset);
  row->set_margin_end(inset);
  row->set_margin_top(8);
  row->set_margin_bottom(8);
  return row;
}
