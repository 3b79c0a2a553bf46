#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <gtkmm/label.h>

// Text from lists, servers and files as the window shows it. A label lays
// out and measures all of its text, so a name of megabytes would stall the
// window for seconds and widen it to its own length: what reaches a label,
// menu, tooltip, title or toast is cut first, and labels in rows and menus
// ask for no more width than a fixed number of characters. The entries keep
// their whole texts.
namespace ShownText {

inline constexpr std::size_t maximumCharacters = 1000;
// All that is read of a text: a character may be many code points long.
inline constexpr std::size_t maximumBytes = 16 * maximumCharacters;
// The natural width of a row's or a menu's label, in characters.
inline constexpr int maximumWidthChars = 48;

// At most maximumCharacters characters of `text`, cut at a character.
std::string cut(std::string_view text);

// Makes `label` ellipsize at its end and ask for no more than
// maximumWidthChars characters of width.
void limitWidth(Gtk::Label& label);

}  // namespace ShownText
