#pragma once

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "window/SaveFileChooser.h"

// The toolkit's save panel (the desktop portal's where there is one), modal
// for `parent`, with folder creation allowed. The toolkit itself asks before
// replacing the file as named in the panel. Only one panel is open at a
// time; asking again while one shows takes the earlier one down. Main thread
// only; `parent` must outlive the chooser.
class NativeSaveFileChooser final : public SaveFileChooser {
public:
  explicit NativeSaveFileChooser(Gtk::Window& parent) : parent_(parent) {}

  void chooseSaveFile(const Options& options, Completion completion) override;

  // The panel now shown, for tests.
  Gtk::FileChooserNative* currentPanel() const { return panel_.get(); }

private:
  Gtk::Window& parent_;
  // What keeps the panel alive until it answers.
  Glib::RefPtr<Gtk::FileChooserNative> panel_;
  Lifetime lifetime_;
};
