#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/filechoosernative.h>

#include "platform/Lifetime.h"
#include "toolkit/ModalGuard.h"

// What the toolkit's open and save panels share: one panel at a time (a new
// one takes the earlier one down), kept alive until it answers and released
// the turn after, because a panel must outlive its own signal; and the
// window's modal guard raised while one shows. Main thread only.
class NativePanel {
public:
  // The chosen file's path, or nothing when the user cancelled.
  using Answer = std::function<void(std::optional<std::string> path)>;

  // `guard` must outlive the panel's answer; null for none.
  void setModalGuard(ModalGuard* guard) { guard_ = guard; }

  void present(const Glib::RefPtr<Gtk::FileChooserNative>& panel, Answer answer);

  Gtk::FileChooserNative* current() const { return panel_.get(); }

  // One filter, named `name`, of files whose names end in one of
  // `extensions` (without the point), in any letter case; none when empty.
  static void offerExtensions(Gtk::FileChooserNative& panel, const std::string& name,
                              const std::vector<std::string>& extensions);

private:
  Glib::RefPtr<Gtk::FileChooserNative> panel_;
  ModalGuard* guard_ = nullptr;
  ModalGuard::Hold hold_;
  Lifetime lifetime_;
};
