#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "platform/FileChooser.h"
#include "toolkit/NativePanel.h"

// The toolkit's open panel (the desktop portal's where there is one). Only one
// panel is open at a time; asking again while one shows replaces it.
class NativeFileChooser final : public FileChooser {
public:
  // `parent` is the window the panel belongs to; it may be null.
  explicit NativeFileChooser(Gtk::Window* parent = nullptr) { setParent(parent); }
  // The window asked for at each opening, for an owner made after the
  // chooser (the finder's panel, built on first use); it may answer null.
  explicit NativeFileChooser(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}
  void setParent(Gtk::Window* parent) {
    parent_ = [parent] { return parent; };
  }
  // Raised while the panel shows; null for none.
  void setModalGuard(ModalGuard* guard) { panel_.setModalGuard(guard); }

  void chooseFile(const Options& options, Completion completion) override;

  // The panel now shown, for tests.
  Gtk::FileChooserNative* currentPanel() const { return panel_.current(); }

private:
  std::function<Gtk::Window*()> parent_;
  NativePanel panel_;
};
