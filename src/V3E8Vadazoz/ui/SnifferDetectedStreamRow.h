#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "V3E8Vadazoz/download/M3U8DownloadJobState.h"
#include "V3E8Vadazoz/engine/DetectedStream.h"
#include "toolkit/LongListRow.h"
#include "toolkit/PlainTooltip.h"

// One detected stream of the finder's pane: its name and address, the line
// with its detection time, the saved badge and its details, its download's
// status, and the "Save", "Copy", download and "Open in Player" buttons. A
// long-list row, shown with entry after entry: show() changes only what
// differs and lays nothing out. Names and addresses are plain text. Main
// loop only.
class SnifferDetectedStreamRow final : public LongListRow {
public:
  enum class DownloadAction { download, stop, openFolder };

  using Action = std::function<void(const DetectedStream& stream)>;
  struct Actions {
    Action save;
    // "Saved" and the badge.
    Action openSaved;
    Action copy;
    Action download;
    Action stop;
    Action openFolder;
    Action openInPlayer;
  };

  static constexpr int progressWidth = 90;
  // The saved badge's style class while the pointer is over it.
  static constexpr const char* badgeHoveredClass = "velmora-finder-hovered";

  explicit SnifferDetectedStreamRow(Actions actions);

  // `job` is the download of the stream's address, if there is one.
  void show(const DetectedStream& stream, bool isSaved, const M3U8DownloadJobState* job);

  // What the download button offers for `job`.
  static DownloadAction downloadAction(const M3U8DownloadJobState* job);
  static const char* downloadLabel(DownloadAction action);

  // Null before the first show().
  const DetectedStream* stream() const { return stream_ ? &*stream_ : nullptr; }
  Gtk::Button& saveButton() { return *save_; }
  const std::string& saveTooltip() const { return saveTooltip_->text(); }
  Gtk::Button& copyButton() { return *copy_; }
  Gtk::Button& downloadButton() { return *download_; }
  Gtk::Button& openInPlayerButton() { return *openInPlayer_; }
  Gtk::Button& badge() { return *badge_; }
  Gtk::Label& dateLabel() { return *date_; }
  Gtk::Label& detailsLabel() { return *details_; }
  Gtk::ProgressBar& progressBar() { return *progress_; }
  // The status line's text as shown, its parts joined by spaces; empty
  // without a job.
  std::string statusText() const;
  bool showsStatusLine() const { return status_->get_visible(); }
  Gtk::Label& durationLabel() { return *duration_; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  Gtk::Button* addButton(const char* label, Action Actions::*action);
  void setBadgeHovered(bool hovered);
  void showSaved(bool isSaved);
  void showJob(const M3U8DownloadJobState* job);

  Actions actions_;
  std::optional<DetectedStream> stream_;
  void run(const Action& action) const;
  std::optional<std::chrono::system_clock::time_point> shownTime_;
  std::optional<bool> shownSaved_;
  bool badgeHovered_ = false;
  std::optional<DownloadAction> shownDownload_;
  Gtk::Label* date_ = nullptr;
  Gtk::Label* badgeDot_ = nullptr;
  Gtk::Button* badge_ = nullptr;
  Gtk::Label* detailsDot_ = nullptr;
  Gtk::Label* details_ = nullptr;
  Gtk::Box* status_ = nullptr;
  Gtk::ProgressBar* progress_ = nullptr;
  Gtk::Label* message_ = nullptr;
  Gtk::Label* savedDot_ = nullptr;
  Gtk::Label* duration_ = nullptr;
  Gtk::Button* save_ = nullptr;
  Gtk::Button* copy_ = nullptr;
  Gtk::Button* download_ = nullptr;
  Gtk::Button* openInPlayer_ = nullptr;
  std::optional<PlainTooltip> saveTooltip_;
  std::optional<PlainTooltip> badgeTooltip_;
};
