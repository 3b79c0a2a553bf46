/*
 * Lays out the inside of a channel row and fills it from an entry. The constructor builds the
 * widget tree once; after that show and showNothing both replace the logo, texts, tooltips and
 * speaker state, so a recycled row carries none of these over from its former entry.
 */
#include "window/channels/ChannelRowContent.h"

#include "window/ShownText.h"

namespace {

void makePlainLine(Gtk::Label& label, const char* styleClass) {
  // Outside text: never markup, never a mnemonic.
  label.set_use_markup(false);
  // With underlines on, a name like "A_B" would appear as "AB" with a mnemonic on the B.
  label.set_use_underline(false);
  ShownText::limitWidth(label);
  label.set_xalign(0);
  label.set_halign(Gtk::Align::START);
  label.add_css_class(styleClass);
}

}  // namespace

ChannelRowContent::ChannelRowContent(LogoLoader& loader, int lineSpacing, int trailingRoom)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), logo_(loader) {
  lines_.set_spacing(lineSpacing);
  lines_.set_valign(Gtk::Align::CENTER);
  lines_.set_hexpand(false);
  speaker_.set_from_icon_name("audio-volume-high-symbolic");
  speaker_.add_css_class("velmora-channel-speaker");
  makePlainLine(name_, "velmora-channel-name");
  makePlainLine(metadata_, "velmora-channel-metadata");
  nameLine_.append(speaker_);
  nameLine_.append(name_);
  lines_.append(nameLine_);
  lines_.append(metadata_);
  // This empty box takes the row's spare width and never gets narrower than trailingRoom, so the
  // buttons laid over the end do not cover the texts.
  room_.set_size_request(trailingRoom, -1);
  room_.set_hexpand(true);
  append(logo_);
  append(lines_);
  append(room_);
  // Long names shrink into their ellipsis instead of widening the row.
  lines_.set_size_request(0, -1);
  name_.set_hexpand(false);
}

void ChannelRowContent::show(const PlaylistEntry& entry, const std::optional<std::string>& metadata,
                             bool isCurrent) {
  logo_.show(entry.logoURL);
  const std::string name = ShownText::cut(entry.name);
  const std::string shownMetadata = ShownText::cut(metadata.value_or(""));
  name_.set_text(name);
  nameTooltip_.set(name);
  // Absent metadata hides the line, while present but empty metadata keeps it visible and blank.
  // Text and tooltip are set in both cases, so a hidden line holds no old text.
  metadata_.set_visible(metadata.has_value());
  metadata_.set_text(shownMetadata);
  metadataTooltip_.set(shownMetadata);
  setCurrent(isCurrent);
}

void ChannelRowContent::showNothing() {
  logo_.show(std::nullopt);
  name_.set_text("");
  nameTooltip_.set("");
  metadata_.set_text("");
  metadataTooltip_.set("");
  setCurrent(false);
}

void ChannelRowContent::setCurrent(bool isCurrent) { speaker_.set_visible(isCurrent); }
