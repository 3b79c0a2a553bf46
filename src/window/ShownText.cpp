/*
 * Holds the two display limits: cut() bounds the text itself, limitWidth() the width a label asks
 * for.
 */
#include "window/ShownText.h"

#include "platform/Text.h"

namespace ShownText {

std::string cut(std::string_view text) {
  return std::string(Text::prefixCharacters(text, maximumCharacters, maximumBytes));
}

void limitWidth(Gtk::Label& label) {
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_single_line_mode(true);
  label.set_max_width_chars(maximumWidthChars);
}

}  // namespace ShownText
