#pragma once

#include <memory>

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "platform/FileChooser.h"
#include "platform/Lifetime.h"

// The toolkit's open panel (the desktop portal's where there is one). Only one
// panel is open at a time; asking again while one shows replaces it.
class NativeFileChooser final : public FileChooser {
public:
  // `parent` is the window the panel belongs to; it may be null.
  explicit NativeFileChooser(Gtk::Window* parent = nullptr) : parent_(parent) {}
  void setParent(Gtk::Window* parent) { parent_ = parent; }

  void chooseFile(const Options& options, Completion completion) override;

  // The panel now shown, for tests.
  Gtk::FileChooserNative* currentPanel() const { return panel_.get(); }

private:
  Gtk::Window* parent_;
  // The panel now shown; this reference is what keeps it alive until it
  // answers.
  Glib::RefPtr<Gtk::FileChooserNative> panel_;
  Lifetime lifetime_;
};
