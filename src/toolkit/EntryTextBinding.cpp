/*
 * Links a field and its model both ways; showing_ is up while set_text runs, because GTK emits the
 * changed signal inside that call.
 */
#include "toolkit/EntryTextBinding.h"

#include <utility>

EntryTextBinding::EntryTextBinding(Gtk::Editable& entry, std::function<void(const std::string&)> edited)
    : entry_(entry), edited_(std::move(edited)) {
  changed_ = entry_.signal_changed().connect([this] {
    if (!showing_) edited_(entry_.get_text().raw());
  });
}

void EntryTextBinding::show(const std::string& text) {
  if (entry_.get_text().raw() == text) return;
  showing_ = true;
  entry_.set_text(text);
  showing_ = false;
}
