#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>

#include <vector>

#include "platform/Lifetime.h"
#include "platform/ScopedConnection.h"
#include "window/MainWindowState.h"
#include "window/localm3u/LocalM3UPanelView.h"
#include "window/sidebar/LeastWidthBin.h"
#include "window/sidebar/NetworkPanelView.h"
#include "window/sidebar/PlayerSidebarSection.h"

// The content of the main window's sidebar column: the row of the two
// section buttons, and below a divider the panel of the selected section.
// It keeps no state of its own: it shows the window's state and hands a
// click on a section button to it.
//
// Main thread only. The state must outlive the view.
class SidebarView final : public Gtk::Box {
 public:
  explicit SidebarView(MainWindowState& state);
  ~SidebarView() override;

  Gtk::Button& sectionButton(PlayerSidebarSection section);
  Gtk::Stack& panels() { return *panels_; }
  NetworkPanelView& networkPanel() { return *networkPanel_; }
  // The saved links' panel.
  LocalM3UPanelView& localM3UPanel() { return *localM3UPanel_; }

 private:
  Gtk::Button* makeSectionButton(const char* title, const char* iconName, PlayerSidebarSection section);
  void showSection(const std::optional<PlayerSidebarSection>& section);

  // Input goes to the state only through this: the view outlives the
  // state by a little while its window is destroyed.
  template <typename Action>
  void toState(Action action) {
    if (stateAlive_) action(state_);
  }

  MainWindowState& state_;
  Lifetime::Token stateAlive_;
  Gtk::Button* networkButton_ = nullptr;
  Gtk::Button* localM3UButton_ = nullptr;
  Gtk::Separator* divider_ = nullptr;
  LeastWidthBin* panelsArea_ = nullptr;
  Gtk::Stack* panels_ = nullptr;
  NetworkPanelView* networkPanel_ = nullptr;
  LocalM3UPanelView* localM3UPanel_ = nullptr;
  std::vector<ScopedConnection> connections_;
};
