#pragma once

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "playback/PlaylistEntry.h"
#include "toolkit/PlainTooltip.h"
#include "window/channels/ChannelLogoTile.h"

// What the play button of both channel rows holds: the logo, the name line
// (a speaker before the name of the channel that plays) and the optional
// metadata line, then room for the row's own buttons. All texts are plain
// text with the full text as tooltip. Main loop only.
class ChannelRowContent : public Gtk::Box {
public:
  // `lineSpacing` lies between the two lines, `trailingRoom` is kept clear
  // for the buttons laid over the row's end.
  ChannelRowContent(LogoLoader& loader, int lineSpacing, int trailingRoom);

  // Everything the content shows, set anew on every bind.
  void show(const PlaylistEntry& entry, const std::optional<std::string>& metadata, bool isCurrent);
  // Empties the content of a row put aside, dropping its logo's load.
  void showNothing();
  void setCurrent(bool isCurrent);

  const Gtk::Label& nameLabel() const { return name_; }
  const Gtk::Label& metadataLabel() const { return metadata_; }
  const ChannelLogoTile& logo() const { return logo_; }
  bool showsSpeaker() const { return speaker_.get_visible(); }
  const std::string& nameTooltip() const { return nameTooltip_.text(); }
  const std::string& metadataTooltip() const { return metadataTooltip_.text(); }

private:
  ChannelLogoTile logo_;
  Gtk::Box lines_{Gtk::Orientation::VERTICAL};
  Gtk::Box nameLine_{Gtk::Orientation::HORIZONTAL, 5};
  Gtk::Image speaker_;
  Gtk::Label name_;
  Gtk::Label metadata_;
  Gtk::Box room_;
  PlainTooltip nameTooltip_{nameLine_};
  PlainTooltip metadataTooltip_{metadata_};
};
