/*
 * Runs import and export as chains of callbacks: a panel answers with a file or with nothing, the
 * store reads or writes it, and a failed write ends in an alert. Callbacks check a lifetime token
 * before they touch a member, since an answer can come after this object has ended.
 */
#include "V3E8Vadazoz/ui/SnifferWebListFiles.h"

#include <gtkmm/window.h>

SnifferWebListFiles::SnifferWebListFiles(SnifferSavedWebsiteStore& websites, FileChooser& openPanel,
                                         SaveFileChooser& savePanel, Alert& alert, Gtk::Widget& anchor)
    : websites_(websites), openPanel_(openPanel), savePanel_(savePanel), alert_(alert), anchor_(anchor) {}

void SnifferWebListFiles::importList() {
  FileChooser::Options options;
  options.title = importTitle;
  options.acceptLabel = importAccept;
  options.fileExtensions = {"json"};
  openPanel_.chooseFile(options, [this, token = lifetime_.token()](std::optional<Url> chosen) {
    if (!token || !chosen) return;
    if (auto path = chosen->filePath()) websites_.importWebsites(*path);
  });
}

void SnifferWebListFiles::exportList() {
  if (websites_.websites->empty()) return;
  savePanel_.chooseSaveFile(
      {exportTitle, exportAccept, exportName, {"json"}},
      [this, token = lifetime_.token()](std::optional<std::filesystem::path> chosen) {
        if (!token || !chosen) return;
        // The result comes through a second callback, so the token is checked again there. Without
        // an error nothing is shown.
        websites_.exportWebsites(*chosen, [this, token](const std::optional<std::string>& error) {
          if (token && error) showExportFailure(*error);
        });
      });
}

void SnifferWebListFiles::showExportFailure(const std::string& error) {
  // An anchor that is in no window gives null here, and the alert, which needs a parent window, is
  // then not presented.
  auto* window = dynamic_cast<Gtk::Window*>(anchor_.get_root());
  if (!window) return;
  Alert::Content content;
  content.type = Gtk::MessageType::WARNING;
  content.title = exportFailedTitle;
  content.message = error;
  content.buttons = {{"OK", 1}};
  content.defaultResponse = 1;
  alert_.present(*window, content, {});
}
