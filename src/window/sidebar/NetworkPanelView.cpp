/*
 * Builds the Network panel's widgets once, in the constructor, and then binds them to the window's
 * state. Input runs one way: a widget's signal calls a state method through toState, which drops
 * it once the state is gone. The result comes back the other way: a published value changes and
 * its reaction in bindState updates the widget. Both text fields sit on this loop, so
 * applyingState_ marks the view's own writes and their handlers ignore them. The address field
 * also needs its caret kept when the state hands back a cleaned text.
 */
#include "window/sidebar/NetworkPanelView.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/root.h>

#include "toolkit/AccessibleName.h"
#include "window/sidebar/StreamAddressText.h"

namespace {

constexpr int panelSpacing = 10;
constexpr int panelInset = 14;
constexpr int buttonRowSpacing = 6;
constexpr int toggleLabelSpacing = 4;
constexpr int chevronSize = 8;
constexpr int addressRowSpacing = 2;
constexpr int clearButtonSize = 18;
constexpr int clearSymbolSize = 12;

constexpr const char* showNameTooltip = "Add an optional movie or playlist name";
constexpr const char* hideNameTooltip = "Hide movie or playlist name";

}  // namespace

// Rows show in the order they are appended here.
NetworkPanelView::NetworkPanelView(MainWindowState& state)
    : Gtk::Box(Gtk::Orientation::VERTICAL, panelSpacing), state_(state), stateAlive_(state.lifetimeToken()) {
  add_css_class("velmora-network-panel");
  set_margin(panelInset);
  buildButtonRow();
  buildMovieNameField();
  buildAddressRow();

  // The model's error can quote a list's or a server's text: plain text.
  errorCaption_ = Gtk::make_managed<Gtk::Label>();
  errorCaption_->add_css_class("velmora-network-error");
  // With markup on, an ampersand or angle bracket in the message would be parsed; with underline
  // on, an underscore would be taken as a mnemonic mark and not shown.
  errorCaption_->set_use_markup(false);
  errorCaption_->set_use_underline(false);
  errorCaption_->set_wrap(true);
  // A word longer than the line, such as a long address, is broken inside, so it does not set the
  // label's least width.
  errorCaption_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  errorCaption_->set_xalign(0);
  errorCaption_->set_halign(Gtk::Align::FILL);
  append(*errorCaption_);

  // The list takes the height the panel has left; it hides itself while
  // the Network list is empty.
  channelListPanel_ = Gtk::make_managed<ChannelListPanel>(state_.networkChannelList());
  append(*channelListPanel_);

  // Comes last because the reactions use the widget pointers that the steps above fill in.
  bindState();
}

// Ends the lifetime before the members go, so a caret job still queued by restoreAddressCaret
// stops at its token check and touches no widget.
NetworkPanelView::~NetworkPanelView() { lifetime_.end(); }

void NetworkPanelView::buildButtonRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, buttonRowSpacing);
  row->set_halign(Gtk::Align::START);

  movieNameToggle_ = Gtk::make_managed<Gtk::Button>();
  movieNameToggle_->add_css_class("flat");
  movieNameToggle_->add_css_class("velmora-name-toggle");
  movieNameToggle_->set_valign(Gtk::Align::CENTER);
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, toggleLabelSpacing);
  chevron_ = Gtk::make_managed<Gtk::Image>();
  chevron_->set_from_icon_name("pan-end-symbolic");
  chevron_->set_pixel_size(chevronSize);
  chevron_->add_css_class("velmora-name-chevron");
  label->append(*chevron_);
  auto* title = Gtk::make_managed<Gtk::Label>("Name");
  label->append(*title);
  movieNameToggle_->set_child(*label);
  // The button's child is a box with an icon, not plain text, so its accessible name is taken from
  // the title label.
  nameByLabel(*movieNameToggle_, *title);
  // The click changes only the state; the field and the button's look follow through the
  // showMovieName reaction.
  connections_.emplace_back(movieNameToggle_->signal_clicked().connect(
      [this] { toState([&](MainWindowState& state) { state.toggleMovieName(); }); }));
  auto hover = Gtk::EventControllerMotion::create();
  connections_.emplace_back(hover->signal_enter().connect(
      [this](double, double) { toState([&](MainWindowState& state) { state.hoverMovieNameToggle(true); }); }));
  connections_.emplace_back(hover->signal_leave().connect(
      [this] { toState([&](MainWindowState& state) { state.hoverMovieNameToggle(false); }); }));
  movieNameToggle_->add_controller(hover);
  row->append(*movieNameToggle_);

  playButton_ = Gtk::make_managed<Gtk::Button>("Play");
  playButton_->add_css_class("suggested-action");
  playButton_->add_css_class("velmora-play-button");
  playButton_->set_valign(Gtk::Align::CENTER);
  playButton_->set_tooltip_text("Open the stream manually");
  connections_.emplace_back(
      playButton_->signal_clicked().connect([this] { toState([&](MainWindowState& state) { state.openStream(); }); }));
  row->append(*playButton_);
  append(*row);
}

void NetworkPanelView::buildMovieNameField() {
  movieNameRevealer_ = Gtk::make_managed<Gtk::Revealer>();
  movieNameRevealer_->set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
  // GTK takes a bare count of milliseconds, so the transition's duration must be in that unit.
  movieNameRevealer_->set_transition_duration(
      static_cast<guint>(MainWindowState::movieNameTransition().duration.count()));
  movieNameField_ = Gtk::make_managed<Gtk::Entry>();
  movieNameField_->add_css_class("velmora-name-field");
  setPlaceholderAndName(*movieNameField_, movieNamePlaceholder);
  movieNameRevealer_->set_child(*movieNameField_);
  connections_.emplace_back(movieNameField_->signal_changed().connect([this] {
    if (!applyingState_) toState([&](MainWindowState& state) { state.editMovieName(movieNameField_->get_text()); });
  }));
  connections_.emplace_back(movieNameField_->signal_activate().connect(
      [this] { toState([&](MainWindowState& state) { state.submitMovieName(); }); }));
  // A closed field takes no room, not even the panel's spacing.
  connections_.emplace_back(movieNameRevealer_->property_child_revealed().signal_changed().connect([this] {
    // The property changes at the end of a slide in either direction. After opening, or when the
    // field was reopened meanwhile, reveal_child is true and the revealer stays; only a finished
    // close has both values false.
    if (!movieNameRevealer_->get_reveal_child() && !movieNameRevealer_->get_child_revealed())
      movieNameRevealer_->set_visible(false);
  }));
  append(*movieNameRevealer_);
}

void NetworkPanelView::buildAddressRow() {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, addressRowSpacing);
  row->add_css_class("velmora-address-row");
  addressField_ = Gtk::make_managed<Gtk::Entry>();
  addressField_->set_has_frame(false);
  addressField_->set_hexpand(true);
  addressField_->set_valign(Gtk::Align::CENTER);
  setPlaceholderAndName(*addressField_, addressPlaceholder);
  // The whole text goes to the state on each change. If cleaning alters it, showAddress rewrites
  // the field while this handler is still running, and the nested change is skipped by the flag.
  connections_.emplace_back(addressField_->signal_changed().connect([this] {
    if (!applyingState_) toState([&](MainWindowState& state) { state.editAddress(addressField_->get_text()); });
  }));
  connections_.emplace_back(addressField_->signal_activate().connect(
      [this] { toState([&](MainWindowState& state) { state.openStream(); }); }));
  // The controller also sees the focus that applyAddressFocus gives or takes, and then reports the
  // value that was just applied.
  auto focus = Gtk::EventControllerFocus::create();
  connections_.emplace_back(focus->signal_enter().connect(
      [this] { toState([&](MainWindowState& state) { state.addressFocusChangedByUser(true); }); }));
  connections_.emplace_back(focus->signal_leave().connect(
      [this] { toState([&](MainWindowState& state) { state.addressFocusChangedByUser(false); }); }));
  addressField_->add_controller(focus);
  row->append(*addressField_);

  clearButton_ = Gtk::make_managed<Gtk::Button>();
  clearButton_->add_css_class("flat");
  clearButton_->add_css_class("velmora-clear-button");
  clearButton_->set_valign(Gtk::Align::CENTER);
  clearButton_->set_size_request(clearButtonSize, clearButtonSize);
  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name("edit-clear-symbolic");
  symbol->set_pixel_size(clearSymbolSize);
  clearButton_->set_child(*symbol);
  // The button shows only an icon, so this text also serves as its accessible name.
  setTooltipAndName(*clearButton_, "Clear playlist and stop network playback");
  connections_.emplace_back(clearButton_->signal_clicked().connect(
      [this] { toState([&](MainWindowState& state) { state.clearNetworkStream(); }); }));
  row->append(*clearButton_);
  append(*row);
}

void NetworkPanelView::bindState() {
  connections_.emplace_back(state_.showMovieName.bind([this](bool shown) {
    showMovieName(shown);
    showMovieNameToggleLook();
  }));
  connections_.emplace_back(state_.movieNameToggleHovered.bind([this](bool) { showMovieNameToggleLook(); }));
  connections_.emplace_back(state_.movieName.bind([this](const std::string&) {
    // The user's own typing comes back here with equal text; writing it again would lose the
    // caret's place. Glib::ustring compares by the locale's collation, so the conversion to
    // std::string makes this a byte-for-byte test.
    if (std::string(movieNameField_->get_text()) == state_.movieName.get()) return;
    // set_text emits the changed signal before it returns, so the flag has to be up around the
    // call and down right after it.
    applyingState_ = true;
    movieNameField_->set_text(state_.movieName.get());
    applyingState_ = false;
  }));
  connections_.emplace_back(state_.address.bind([this](const std::string&) { showAddress(); }));
  connections_.emplace_back(state_.isStreamAddressFocused.bind([this](bool focused) { applyAddressFocus(focused); }));
  connections_.emplace_back(state_.model.isLoading.bind([this](bool loading) {
    playButton_->set_label(loading ? "Loading" : "Play");
    playButton_->set_sensitive(!loading);
  }));
  connections_.emplace_back(state_.model.errorMessage.bind([this](const std::optional<std::string>& message) {
    errorCaption_->set_text(message.value_or(""));
    // Visibility follows the presence of a message, not its length. A hidden label also takes none
    // of the box's spacing.
    errorCaption_->set_visible(message.has_value());
  }));
}

void NetworkPanelView::showMovieName(bool shown) {
  // Made visible before the reveal starts, since a hidden revealer has nothing to slide.
  if (shown) movieNameRevealer_->set_visible(true);
  movieNameRevealer_->set_reveal_child(shown);
  // A field that was never open gets no end-of-slide signal, so it is hidden here. One closing
  // from open still reads as revealed while it slides, and the handler in buildMovieNameField
  // hides it afterwards.
  if (!shown && !movieNameRevealer_->get_child_revealed()) movieNameRevealer_->set_visible(false);
}

// Reads both flags from the state instead of taking them as arguments, since a change of either
// one runs it.
void NetworkPanelView::showMovieNameToggleLook() {
  const bool shown = state_.showMovieName.get();
  movieNameToggle_->set_tooltip_text(shown ? hideNameTooltip : showNameTooltip);
  if (shown) {
    movieNameToggle_->add_css_class("velmora-open");
  } else {
    movieNameToggle_->remove_css_class("velmora-open");
  }
  if (state_.movieNameToggleHovered.get()) {
    movieNameToggle_->add_css_class("velmora-hovered");
  } else {
    movieNameToggle_->remove_css_class("velmora-hovered");
  }
}

void NetworkPanelView::showAddress() {
  // The state's current text, not the one a change carried: cleaning sets
  // the address again from inside the change that brought the dirty text.
  const std::string& text = state_.address.get();
  const std::string shown = addressField_->get_text();
  if (shown == text) return;
  // Worked out before set_text, which loses the old position. With " abc" shown, the caret at 2
  // (behind the a) and "abc" as the new text, the space is skipped and one kept character lies
  // before the caret, so the result is 1.
  const int caret = StreamAddressText::caretAfterReplacing(shown, addressField_->get_position(), text);
  applyingState_ = true;
  addressField_->set_text(text);
  addressField_->set_position(caret);
  applyingState_ = false;
  restoreAddressCaret(caret);
}

// The job holds its own copy of the text and reads nothing from the state, so the view's token is
// the only lifetime it has to check.
void NetworkPanelView::restoreAddressCaret(int caret) {
  // Typing and pasting put the caret behind the inserted text once the
  // field's change handlers are done, which is past what cleaning kept; so
  // the caret is placed once more on the next turn, if the text is still
  // the one it belongs to.
  Scheduler::main().post([this, token = lifetime_.token(), caret, text = state_.address.get()] {
    if (!token) return;
    // If the user typed another character before this turn, the texts differ and the caret stays
    // where that typing put it.
    if (std::string(addressField_->get_text()) == text) addressField_->set_position(caret);
  });
}

// Climbs from the focused widget to its ancestors, because GTK puts an entry's focus on the text
// widget inside it; comparing the focus with the entry alone would miss it. Without a root, the
// field is in no window and holds no focus.
bool NetworkPanelView::addressFieldHoldsFocus() {
  auto* root = addressField_->get_root();
  if (!root) return false;
  for (auto* widget = root->get_focus(); widget; widget = widget->get_parent()) {
    if (widget == addressField_) return true;
  }
  return false;
}

void NetworkPanelView::applyAddressFocus(bool focused) {
  if (focused) {
    // Grabbing again while the user types could select the whole text, so a field that already has
    // the focus is left alone.
    if (!addressFieldHoldsFocus()) addressField_->grab_focus();
    return;
  }
  // Only the address field's own focus is taken away: another field that
  // has it keeps it.
  if (addressFieldHoldsFocus()) addressField_->get_root()->unset_focus();
}
