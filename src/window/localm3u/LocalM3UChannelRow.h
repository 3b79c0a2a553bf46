#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>

#include "playback/PlaylistEntry.h"
#include "toolkit/PlainTooltip.h"
#include "window/channels/ChannelRowContent.h"

// One row of the saved-link list: a 44-pixel play button holding the logo,
// the name and the optional metadata line, with the edit and delete buttons
// over its trailing end. It has no context menu. Hovering is the style's
// :hover (the buttons count as the row). A list view recycles rows: bind()
// sets every state anew. Main loop only.
class LocalM3UChannelRow : public Gtk::Overlay {
public:
  struct Binding {
    PlaylistEntry entry;
    bool isCurrent = false;
    // Absent: the row has the name line only.
    std::optional<std::string> metadata;
    std::function<void()> onPlay;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
  };

  explicit LocalM3UChannelRow(LogoLoader& loader = LogoLoader::shared());

  void bind(Binding binding);
  // Drops the actions and the logo's load, for a row put aside.
  void unbind();
  void setCurrent(bool isCurrent);

  const PlaylistEntry* entry() const { return binding_ ? &binding_->entry : nullptr; }
  bool isCurrent() const { return binding_ && binding_->isCurrent; }
  const ChannelRowContent& content() const { return content_; }
  Gtk::Button& playButton() { return play_; }
  const std::string& playTooltip() const { return playTooltip_.text(); }
  Gtk::Button& editButton() { return edit_; }
  Gtk::Button& deleteButton() { return delete_; }

private:
  void applyCurrent();
  // Runs one of the bound actions; it may rebind or unbind this row.
  void run(std::function<void()> Binding::*action);

  std::optional<Binding> binding_;
  Gtk::Button play_;
  ChannelRowContent content_;
  Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button edit_;
  Gtk::Button delete_;
  PlainTooltip playTooltip_{play_, PlainTooltip::Naming::namesWidget};
};
