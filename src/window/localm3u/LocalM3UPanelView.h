#pragma once

#include <optional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "platform/Lifetime.h"
#include "platform/ScopedConnection.h"
#include "toolkit/LogoLoader.h"
#include "window/MainWindowState.h"
#include "window/channels/ChannelFilterMenuButton.h"
#include "window/localm3u/LocalM3UListView.h"
#include "toolkit/EntryTextBinding.h"

// The sidebar's Local M3U panel: the file button, the header with "+" and,
// while links are saved, "Export" and "Clear", the model's error line, and
// either the empty text or the list (the search field, the country and
// category menus, the count line and the rows). It keeps no state of its
// own: it shows the window's state and hands every click to it.
//
// Main thread only. The state must outlive the view.
class LocalM3UPanelView final : public Gtk::Box {
public:
  explicit LocalM3UPanelView(MainWindowState& state, LogoLoader& loader = LogoLoader::shared());
  ~LocalM3UPanelView() override;

  // For tests that drive the panel as a user would.
  Gtk::Button& fileButton() { return *fileButton_; }
  Gtk::Label& fileButtonLabel() { return *fileButtonLabel_; }
  Gtk::Label& headerTitle() { return *headerTitle_; }
  Gtk::Button& addButton() { return *addButton_; }
  Gtk::Button& exportButton() { return *exportButton_; }
  Gtk::Button& clearButton() { return *clearButton_; }
  Gtk::Label& errorLine() { return *errorLine_; }
  Gtk::Label& emptyText() { return *emptyText_; }
  Gtk::Box& list() { return *list_; }
  Gtk::Entry& searchField() { return *searchField_; }
  ChannelFilterMenuButton& countryMenu() { return *countryMenu_; }
  ChannelFilterMenuButton& categoryMenu() { return *categoryMenu_; }
  Gtk::Label& countLine() { return *countLine_; }
  LocalM3UListView& rows() { return *rows_; }

private:
  void buildFileButton();
  void buildHeader();
  void buildList(LogoLoader& loader);
  void bindState();
  void showSavedCount(std::size_t count);

  // Input goes to the state only through this: the view outlives the
  // state by a little while its window is destroyed.
  template <typename Action>
  void toState(Action action) {
    if (stateAlive_) action(state_);
  }

  MainWindowState& state_;
  Lifetime::Token stateAlive_;
  Gtk::Button* fileButton_ = nullptr;
  Gtk::Label* fileButtonLabel_ = nullptr;
  Gtk::Label* headerTitle_ = nullptr;
  Gtk::Button* addButton_ = nullptr;
  Gtk::Button* exportButton_ = nullptr;
  Gtk::Button* clearButton_ = nullptr;
  Gtk::Label* errorLine_ = nullptr;
  Gtk::Label* emptyText_ = nullptr;
  Gtk::Box* list_ = nullptr;
  Gtk::Entry* searchField_ = nullptr;
  ChannelFilterMenuButton* countryMenu_ = nullptr;
  ChannelFilterMenuButton* categoryMenu_ = nullptr;
  Gtk::Label* countLine_ = nullptr;
  LocalM3UListView* rows_ = nullptr;
  std::optional<EntryTextBinding> searchBinding_;
  std::vector<ScopedConnection> connections_;
};
