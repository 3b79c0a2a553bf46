#pragma once

#include <functional>
#include <string>

#include <gtkmm/editable.h>

#include "platform/ScopedConnection.h"

// A text field that shows a model's text and hands the user's edits to it.
// Text the model sets is never handed back: GTK replaces a field's text by
// deleting it and inserting the new one, and the empty text in between,
// written back, would reset every other field bound to the same text and
// move its caret to the start while its user types. Main loop only; it must
// not outlive the field.
class EntryTextBinding {
public:
  EntryTextBinding(Gtk::Editable& entry, std::function<void(const std::string&)> edited);
  EntryTextBinding(const EntryTextBinding&) = delete;
  EntryTextBinding& operator=(const EntryTextBinding&) = delete;

  // Shows `text`, unless the field shows it already (the user's own edit,
  // coming back from the model), so the caret stays where the user put it.
  void show(const std::string& text);

private:
  Gtk::Editable& entry_;
  std::function<void(const std::string&)> edited_;
  bool showing_ = false;
  ScopedConnection changed_;
};
