#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popover.h>

#include "playback/PlaylistEntry.h"
#include "toolkit/PlainTooltip.h"
#include "window/channels/ChannelRowContent.h"

// One row of the IPTV channel list: a 44-pixel play button holding the
// logo, the name and the metadata line, with a round save button over its
// trailing end and a context menu ("Play", "Save to Local M3U"). Hovering is
// the style's :hover, so it belongs to the pointer, never to an entry. A list
// view recycles rows: bind() sets every state anew. Main loop only.
class IPTVChannelRow : public Gtk::Overlay {
public:
  struct Binding {
    PlaylistEntry entry;
    // The English country name, or "Other" without a code.
    std::string countryName;
    bool isCurrent = false;
    bool isSaved = false;
    std::function<void()> onPlay;
    std::function<void()> onSave;
  };

  explicit IPTVChannelRow(LogoLoader& loader = LogoLoader::shared());
  ~IPTVChannelRow() override;

  void bind(Binding binding);
  // Drops the actions and the logo's load, for a row put aside.
  void unbind();
  // For a change of the playing address or of the saved links.
  void setStates(bool isCurrent, bool isSaved);

  const PlaylistEntry* entry() const { return binding_ ? &binding_->entry : nullptr; }
  bool isCurrent() const { return binding_ && binding_->isCurrent; }
  bool isSaved() const { return binding_ && binding_->isSaved; }
  const ChannelRowContent& content() const { return content_; }
  Gtk::Button& playButton() { return play_; }
  Gtk::Button& saveButton() { return save_; }
  const std::string& playTooltip() const { return playTooltip_.text(); }
  const std::string& saveTooltip() const { return saveTooltip_.text(); }
  // The context menu's items, built once.
  Gtk::Button& menuPlayItem() { return menuPlay_; }
  Gtk::Button& menuSaveItem() { return menuSave_; }
  const Gtk::Label& menuSaveLabel() const { return menuSaveLabel_; }
  Gtk::Popover& contextMenu() { return menu_; }

private:
  void applyStates();
  void openContextMenu(double x, double y);

  void play();
  void save();

  // Absent while the row is put aside.
  std::optional<Binding> binding_;
  Gtk::Button play_;
  ChannelRowContent content_;
  Gtk::Button save_;
  Gtk::Image saveSymbol_;
  Gtk::Popover menu_;
  Gtk::Box menuBox_{Gtk::Orientation::VERTICAL};
  Gtk::Button menuPlay_;
  Gtk::Button menuSave_;
  Gtk::Image menuSaveSymbol_;
  Gtk::Label menuSaveLabel_;
  PlainTooltip playTooltip_{play_, PlainTooltip::Naming::namesWidget};
  PlainTooltip saveTooltip_{save_, PlainTooltip::Naming::namesWidget};
};
