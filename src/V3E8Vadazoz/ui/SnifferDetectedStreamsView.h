#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>

#include "V3E8Vadazoz/download/M3U8DownloadManager.h"
#include "V3E8Vadazoz/engine/SnifferNetworkMonitor.h"
#include "V3E8Vadazoz/ui/SnifferDetectedStreamRow.h"
#include "V3E8Vadazoz/ui/SnifferRowList.h"
#include "platform/FileChooser.h"
#include "platform/FileRevealer.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "platform/Url.h"
#include "platform/Uuid.h"
#include "playback/LocalM3UStore.h"
#include "toolkit/Alert.h"
#include "toolkit/ModalGuard.h"
#include "toolkit/PlainTooltip.h"

// The finder panel's lower part: the streams the selected tab has detected,
// newest first, each of which the user can save as a link, copy, download
// (and stop, or show the file of) or open in the player; a header with the
// collapse and expand buttons, the count, the download folder's buttons,
// the tab's sniffing switch and "Clear"; the downloader's errors in an
// alert. It keeps nothing of its own but whether it is expanded: what it
// shows comes from the tab's monitor, the saved links and the downloads,
// and every action goes to them, to the stream handler or to the default
// notifications. A new report rebinds the rows on hand and makes none (a
// short list that many streams join at once grows over a few frames), and
// the list scrolls to its top, a turn later, only when another entry
// stands first. Names and addresses are plain text. Main thread only; the
// monitor and the services must outlive the view.
class SnifferDetectedStreamsView final : public Gtk::Box {
public:
  using OpenStream = std::function<void(const Url& url, const std::optional<std::string>& name)>;
  struct Services {
    M3U8DownloadManager& downloads;
    LocalM3UStore& localM3UStore;
    // The panel for the download folder.
    FileChooser& fileChooser;
    // Opens the download folder; null for the desktop's handler of its
    // address.
    FileRevealer* revealer;
    // Raised while the error alert shows.
    ModalGuard& modalGuard;
    NotificationCenter& notifications = NotificationCenter::defaultCenter();
    Scheduler& scheduler = Scheduler::main();
  };

  static constexpr const char* title = "Detected M3U8 Streams";
  static constexpr const char* emptyTitle = "No HLS streams detected";
  static constexpr const char* emptyDetail = "Play a video in the browser above to detect playlist requests.";
  static constexpr const char* errorTitle = "Download Error";
  static constexpr const char* unknownError = "Unknown download error.";
  // While the list shows fewer than rowsMadeAtOnce entries, it grows by at
  // most rowsPerFrame of them a frame, however many streams came.
  static constexpr unsigned rowsMadeAtOnce = 200;
  static constexpr unsigned rowsPerFrame = 8;

  SnifferDetectedStreamsView(SnifferNetworkMonitor& monitor, Services services, OpenStream onOpenStream);
  ~SnifferDetectedStreamsView() override;
  SnifferDetectedStreamsView(const SnifferDetectedStreamsView&) = delete;
  SnifferDetectedStreamsView& operator=(const SnifferDetectedStreamsView&) = delete;

  // Shows another tab's streams instead.
  void setMonitor(SnifferNetworkMonitor& monitor);
  SnifferNetworkMonitor& monitor() const { return *monitor_; }

  // Collapsed, the pane is its header alone; the panel gives it its height.
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  sigc::signal<void(bool expanded)>& signalExpandedChanged() { return expandedChanged_; }

  Gtk::Button& collapseButton() { return *collapse_; }
  Gtk::Button& expandButton() { return *expand_; }
  Gtk::Button& titleButton() { return *titleButton_; }
  const std::string& titleTooltip() const { return titleTooltip_->text(); }
  Gtk::Label& countLabel() { return *count_; }
  Gtk::Button& saveFolderButton() { return *saveFolder_; }
  Gtk::Button& openFolderButton() { return *openFolder_; }
  const std::string& folderTooltip() const { return saveFolderTooltip_->text(); }
  Gtk::Switch& sniffingSwitch() { return *sniffing_; }
  Gtk::Button& clearButton() { return *clear_; }
  // "empty" or "list"; hidden while collapsed.
  Gtk::Stack& content() { return *content_; }
  Gtk::ScrolledWindow& listScroller() { return rows_->scroller(); }
  Alert& alert() { return alert_; }

private:
  void buildHeader();
  void buildContent();
  Gtk::Button* headerButton(const char* label);
  void connectMonitor();
  void streamsChanged();
  void showRows();
  void showRow(SnifferDetectedStreamRow& row, unsigned position);
  void savedLinksChanged();
  void showError();
  void openSaveFolder();

  SnifferNetworkMonitor* monitor_;
  Services services_;
  OpenStream onOpenStream_;
  bool expanded_ = true;
  bool settingSwitch_ = false;
  // The tick callback that grows the list, while it does.
  guint growth_ = 0;
  std::optional<Uuid> firstId_;
  // The saved links' addresses, so a row asks in constant time however
  // many there are.
  std::unordered_set<Url> savedAddresses_;
  Gtk::Button* collapse_ = nullptr;
  Gtk::Image* collapseSymbol_ = nullptr;
  Gtk::Button* expand_ = nullptr;
  Gtk::Image* expandSymbol_ = nullptr;
  Gtk::Button* titleButton_ = nullptr;
  Gtk::Image* chevron_ = nullptr;
  Gtk::Label* count_ = nullptr;
  Gtk::Button* saveFolder_ = nullptr;
  Gtk::Button* openFolder_ = nullptr;
  Gtk::Switch* sniffing_ = nullptr;
  Gtk::Button* clear_ = nullptr;
  Gtk::Stack* content_ = nullptr;
  std::unique_ptr<SnifferRowList<SnifferDetectedStreamRow>> rows_;
  std::optional<PlainTooltip> titleTooltip_;
  std::optional<PlainTooltip> saveFolderTooltip_;
  std::optional<PlainTooltip> openFolderTooltip_;
  Alert alert_;
  sigc::signal<void(bool)> expandedChanged_;
  std::vector<ScopedConnection> monitorConnections_;
  std::vector<ScopedConnection> connections_;
  Lifetime lifetime_;
};
