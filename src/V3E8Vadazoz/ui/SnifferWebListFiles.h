#pragma once

#include <gtkmm/widget.h>

#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "platform/FileChooser.h"
#include "platform/Lifetime.h"
#include "toolkit/Alert.h"
#include "toolkit/SaveFileChooser.h"

// The web list's import and export: a file panel, then the store's reading
// or writing, and an "Export Failed" alert when the file could not be
// written. It outlives the popover that asks for them, which closes while a
// panel shows. The panels and the alert raise the finder's modal guard
// (whoever made the panels gave them the guard). Main thread only; the
// store, the panels, the alert and `anchor` (whose window parents the
// alert) must outlive it.
class SnifferWebListFiles {
public:
  static constexpr const char* exportTitle = "Export Web List";
  static constexpr const char* exportAccept = "Export";
  static constexpr const char* exportName = "NUVWebList.json";
  static constexpr const char* importTitle = "Import Web List";
  static constexpr const char* importAccept = "Import";
  static constexpr const char* exportFailedTitle = "Export Failed";

  SnifferWebListFiles(SnifferSavedWebsiteStore& websites, FileChooser& openPanel, SaveFileChooser& savePanel,
                      Alert& alert, Gtk::Widget& anchor);
  ~SnifferWebListFiles() { lifetime_.end(); }
  SnifferWebListFiles(const SnifferWebListFiles&) = delete;
  SnifferWebListFiles& operator=(const SnifferWebListFiles&) = delete;

  void importList();
  void exportList();

private:
  void showExportFailure(const std::string& error);

  SnifferSavedWebsiteStore& websites_;
  FileChooser& openPanel_;
  SaveFileChooser& savePanel_;
  Alert& alert_;
  Gtk::Widget& anchor_;
  Lifetime lifetime_;
};
