#pragma once

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "toolkit/NativePanel.h"
#include "toolkit/SaveFileChooser.h"

// The toolkit's save panel (the desktop portal's where there is one), modal
// for `parent`, with folder creation allowed. The toolkit itself asks before
// replacing the file as named in the panel. Only one panel is open at a
// time; asking again while one shows takes the earlier one down. Main thread
// only; `parent` must outlive the chooser.
class NativeSaveFileChooser final : public SaveFileChooser {
public:
  explicit NativeSaveFileChooser(Gtk::Window& parent) : parent_(parent) {}
  // Raised while the panel shows; null for none.
  void setModalGuard(ModalGuard* guard) { panel_.setModalGuard(guard); }

  void chooseSaveFile(const Options& options, Completion completion) override;

  // The panel now shown, for tests.
  Gtk::FileChooserNative* currentPanel() const { return panel_.current(); }

private:
  Gtk::Window& parent_;
  NativePanel panel_;
};
