#include "toolkit/NativePanel.h"

#include <giomm/file.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

#include "platform/Scheduler.h"

void NativePanel::present(const Glib::RefPtr<Gtk::FileChooserNative>& panel, Answer answer) {
  if (panel_) panel_->hide();
  panel->set_modal(true);
  // panel_ is what keeps the panel alive while it shows: the handler holds
  // only a plain pointer, and the connection owns nothing of the panel.
  panel->signal_response().connect([this, raw = panel.get(), answer = std::move(answer)](int response) {
    std::optional<std::string> chosen;
    if (response == Gtk::ResponseType::ACCEPT) {
      if (auto file = raw->get_file()) {
        std::string path = file->get_path();
        if (!path.empty()) chosen = std::move(path);
      }
    }
    raw->hide();
    if (panel_.get() == raw) hold_ = {};
    if (answer) answer(std::move(chosen));
    // Released on the next turn. A newer panel, or the chooser's end, makes
    // the release moot.
    Scheduler::main().post([this, token = lifetime_.token(), raw] {
      if (!token) return;
      if (panel_.get() == raw) panel_.reset();
    });
  });
  panel_ = panel;
  // The earlier panel's count, if any, carries over.
  if (guard_ && !hold_.isHolding()) hold_ = guard_->raise();
  panel->show();
}

void NativePanel::offerExtensions(Gtk::FileChooserNative& panel, const std::string& name,
                                  const std::vector<std::string>& extensions) {
  if (extensions.empty()) return;
  auto filter = Gtk::FileFilter::create();
  // Suffix patterns match in any letter case, as users name files.
  for (const auto& extension : extensions) filter->add_suffix(extension);
  filter->set_name(name);
  panel.add_filter(filter);
}
