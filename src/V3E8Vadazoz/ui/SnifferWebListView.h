#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include "V3E8Vadazoz/engine/SnifferRelativeTime.h"
#include "V3E8Vadazoz/engine/SnifferSavedWebsiteStore.h"
#include "V3E8Vadazoz/engine/SnifferWebListFilter.h"
#include "V3E8Vadazoz/ui/SnifferRowList.h"
#include "V3E8Vadazoz/ui/SnifferSearchRow.h"
#include "V3E8Vadazoz/ui/SnifferWebListRow.h"
#include "V3E8Vadazoz/ui/SnifferWebListFiles.h"
#include "platform/ScopedConnection.h"
#include "platform/Url.h"

// The saved websites and the history in the toolbar's popover: segments,
// a search, a box to save the tab's address, the entries with their
// buttons, the count, import and export, and a clear that asks first in the
// footer. It keeps nothing but its segment, search and confirmation, which
// start afresh at each opening; every change goes through the store, and
// the list follows the store while open. It never closes the popover: the
// two opening callbacks are given only addresses that parse. Titles and
// addresses are shown as plain text. Main thread only; the store and the
// files must outlive the view.
class SnifferWebListView final : public Gtk::Box {
public:
  using Segment = SnifferWebListFilter::Segment;
  using OpenSite = std::function<void(const Url& url)>;
  static constexpr int width = 440;
  static constexpr int height = 480;
  static constexpr int segmentsWidth = 200;

  struct EmptyState {
    const char* iconName;
    const char* title;
    const char* detail;
  };
  static EmptyState emptyState(Segment segment);
  // "1 site", else "N sites".
  static std::string countText(std::size_t count);
  static const char* clearLabel(Segment segment);
  static const char* clearQuestion(Segment segment);

  SnifferWebListView(std::string currentURLString, std::string currentPageTitle, SnifferSavedWebsiteStore& websites,
                     SnifferWebListFiles& files, OpenSite onSelectSite, OpenSite onOpenInNewTab);

  Segment segment() const { return segment_; }
  Gtk::ToggleButton& segmentButton(Segment segment) { return *segmentButtons_.at(static_cast<std::size_t>(segment)); }
  Gtk::Entry& searchField() { return searchRow_->field(); }
  Gtk::Button& searchClearButton() { return searchRow_->clearButton(); }
  Gtk::Box& saveBox() { return *saveBox_; }
  Gtk::Label& saveBoxTitle() { return *saveBoxTitle_; }
  Gtk::Button& saveSiteButton() { return *saveSiteButton_; }
  Gtk::Stack& content() { return *content_; }
  Gtk::Label& emptyTitleLabel() { return *emptyTitle_; }
  Gtk::Label& emptyDetailLabel() { return *emptyDetail_; }
  Gtk::Label& countLabel() { return *count_; }
  Gtk::Button& importButton() { return *importButton_; }
  Gtk::Button& exportButton() { return *exportButton_; }
  Gtk::Stack& clearControl() { return *clearControl_; }
  Gtk::Button& clearButton() { return *clearButton_; }
  Gtk::Label& clearQuestionLabel() { return *clearQuestion_; }
  Gtk::Button& confirmClearButton() { return *confirmClearButton_; }
  Gtk::Button& cancelClearButton() { return *cancelClearButton_; }

  // The entries shown, in order.
  std::vector<SnifferSavedWebsite> shownWebsites() const;
  std::size_t shownCount() const { return shown_.size(); }
  const SnifferSavedWebsite& shownWebsite(std::size_t index) const { return shownList_[shown_.at(index)]; }
  // What a row's click and buttons do with the entry they show.
  void select(const SnifferSavedWebsite& site);
  void openInNewTab(const SnifferSavedWebsite& site);
  void toggleFavorite(const SnifferSavedWebsite& site) { websites_.toggleFavorite(site.id); }
  void copyAddress(const SnifferSavedWebsite& site);
  void remove(const SnifferSavedWebsite& site) { websites_.remove(site.id); }

private:
  void buildHeader();
  void buildSearch();
  void buildSaveBox();
  void buildContent();
  void buildFooter();
  void selectSegment(Segment segment);
  void showWebsites();
  void showSaveBox();
  void showClearControl();
  void clearConfirmed();
  bool canSaveCurrent() const;
  const std::string& shownTitle(std::size_t position);

  std::string currentURLString_;
  std::string currentPageTitle_;
  SnifferSavedWebsiteStore& websites_;
  SnifferWebListFiles& files_;
  OpenSite onSelectSite_;
  OpenSite onOpenInNewTab_;
  Segment segment_ = Segment::all;
  bool showClearConfirm_ = false;
  bool selectingSegment_ = false;
  SnifferWebListFilter filter_;
  SnifferRelativeTime relativeTime_;
  // The list the shown entries are positions of.
  ImmutableList<SnifferSavedWebsite> shownList_;
  std::vector<std::size_t> shown_;
  // The entries' display titles, made when first shown: a title-less
  // entry's is its host, which takes parsing its address.
  std::vector<std::optional<std::string>> titles_;
  std::vector<Gtk::ToggleButton*> segmentButtons_;
  SnifferSearchRow* searchRow_ = nullptr;
  Gtk::Box* saveBox_ = nullptr;
  Gtk::Label* saveBoxTitle_ = nullptr;
  Gtk::Button* saveSiteButton_ = nullptr;
  Gtk::Stack* content_ = nullptr;
  Gtk::Image* emptySymbol_ = nullptr;
  Gtk::Label* emptyTitle_ = nullptr;
  Gtk::Label* emptyDetail_ = nullptr;
  std::unique_ptr<SnifferRowList<SnifferWebListRow>> rows_;
  Gtk::Label* count_ = nullptr;
  Gtk::Button* importButton_ = nullptr;
  Gtk::Button* exportButton_ = nullptr;
  Gtk::Stack* clearControl_ = nullptr;
  Gtk::Button* clearButton_ = nullptr;
  Gtk::Label* clearQuestion_ = nullptr;
  Gtk::Button* confirmClearButton_ = nullptr;
  Gtk::Button* cancelClearButton_ = nullptr;
  std::vector<ScopedConnection> connections_;
};
