/*
 * Builds the panel's widgets once, top to bottom, and then ties them to the window's state.
 * Control runs in a loop: a click, a typed search or a menu choice goes through toState into the
 * state, and the bindings made in bindState bring the resulting change back to the labels and
 * visibility flags. No handler here updates a widget directly after a click. The widgets are
 * managed by their parents, so the raw member pointers hold no ownership.
 */
#include "window/localm3u/LocalM3UPanelView.h"

#include <gtkmm/image.h>

#include "toolkit/AccessibleName.h"
#include "window/channels/ChannelListTexts.h"
#include "window/localm3u/LocalM3UTexts.h"

using ChannelListTexts::FilterMenuSymbol;

namespace {

constexpr int panelSpacing = 10;
constexpr int panelInset = 14;
constexpr int filterSpacing = 7;
constexpr int headerSpacing = 6;
constexpr int fileButtonSpacing = 5;

// A label that does not wrap shortens instead, so that no text widens the
// sidebar column.
enum class Wrapping { no, yes };

// Plain text only: the panel's labels never parse markup or mnemonics.
Gtk::Label* makeLabel(const std::string& text, const char* styleClass, Wrapping wrapping = Wrapping::no) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_use_markup(false);
  label->set_use_underline(false);
  label->set_text(text);
  // Zero puts the text at the start of the label's space; a label centres its text by default,
  // which would show wherever a label is stretched.
  label->set_xalign(0);
  label->add_css_class(styleClass);
  if (wrapping == Wrapping::yes) {
    label->set_wrap(true);
    // WORD_CHAR breaks inside a word when the word alone is longer than a line, so a long unbroken
    // address in an error cannot force the column wider.
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_halign(Gtk::Align::FILL);
  } else {
    label->set_ellipsize(Pango::EllipsizeMode::END);
  }
  return label;
}

// The title is a label of the button's own child slot, so it gets the same plain-text setup as the
// panel's other labels and its ellipsizing can be changed here.
Gtk::Button* makeMiniButton(const char* text, const char* styleClass) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* label = makeLabel(text, "velmora-local-mini-label");
  // The title beside the buttons gives way first.
  label->set_ellipsize(Pango::EllipsizeMode::NONE);
  button->set_child(*label);
  nameByLabel(*button, *label);
  button->add_css_class("velmora-local-mini-button");
  button->add_css_class(styleClass);
  button->set_valign(Gtk::Align::CENTER);
  return button;
}

}  // namespace

// The append order is the order on screen. bindState comes last because its callbacks dereference
// widgets that the build steps create; a new widget that a binding touches must exist before that
// call.
LocalM3UPanelView::LocalM3UPanelView(MainWindowState& state, LogoLoader& loader)
    : Gtk::Box(Gtk::Orientation::VERTICAL, panelSpacing), state_(state), stateAlive_(state.lifetimeToken()) {
  add_css_class("velmora-local-m3u-panel");
  set_margin(panelInset);
  buildFileButton();
  buildHeader();
  // The model's error can quote a file's text: plain text, on as many lines
  // as it needs.
  errorLine_ = makeLabel({}, "velmora-local-error", Wrapping::yes);
  append(*errorLine_);
  emptyText_ = makeLabel(LocalM3UTexts::emptyText, "velmora-local-empty", Wrapping::yes);
  append(*emptyText_);
  buildList(loader);
  bindState();
}

// Members go in reverse order of declaration, so connections_, declared last, is destroyed before
// searchBinding_, which one of the bound callbacks dereferences. Keep that order in the class.
LocalM3UPanelView::~LocalM3UPanelView() = default;

void LocalM3UPanelView::buildFileButton() {
  fileButton_ = Gtk::make_managed<Gtk::Button>();
  fileButton_->add_css_class("suggested-action");
  fileButton_->add_css_class("velmora-local-file-button");
  fileButton_->set_hexpand(true);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, fileButtonSpacing);
  // The button stretches over the panel's width, while the centred box keeps the icon and the text
  // together in its middle.
  content->set_halign(Gtk::Align::CENTER);
  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name("folder-new-symbolic");
  // Zero gives the text for an empty store as a starting value; showSavedCount replaces it with
  // the one for the real count.
  fileButtonLabel_ = makeLabel(LocalM3UTexts::fileButtonLabel(0), "velmora-local-file-label");
  content->append(*symbol);
  content->append(*fileButtonLabel_);
  fileButton_->set_child(*content);
  nameByLabel(*fileButton_, *fileButtonLabel_);
  connections_.emplace_back(fileButton_->signal_clicked().connect(
      [this] { toState([](MainWindowState& state) { state.importLocalPlaylist(); }); }));
  append(*fileButton_);
}

void LocalM3UPanelView::buildHeader() {
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, headerSpacing);
  headerTitle_ = makeLabel(LocalM3UTexts::headerTitle, "velmora-channel-header");
  // The title takes the spare width and so pushes the buttons to the far end of the row. When the
  // row is tight it is the title that shortens.
  headerTitle_->set_hexpand(true);
  header->append(*headerTitle_);
  addButton_ = Gtk::make_managed<Gtk::Button>();
  addButton_->set_icon_name("list-add-symbolic");
  addButton_->add_css_class("velmora-local-mini-button");
  setTooltipAndName(*addButton_, LocalM3UTexts::addTooltip);
  addButton_->set_valign(Gtk::Align::CENTER);
  // Both buttons are built whatever the store holds; showSavedCount decides whether they are seen.
  // The "+" button is not touched there, so a first link can be added to an empty store.
  exportButton_ = makeMiniButton("Export", "velmora-local-export");
  clearButton_ = makeMiniButton("Clear", "velmora-local-clear");
  header->append(*addButton_);
  header->append(*exportButton_);
  header->append(*clearButton_);
  connections_.emplace_back(addButton_->signal_clicked().connect(
      [this] { toState([](MainWindowState& state) { state.requestAddLocalEntry(); }); }));
  connections_.emplace_back(exportButton_->signal_clicked().connect(
      [this] { toState([](MainWindowState& state) { state.exportLocalPlaylistAsM3U(); }); }));
  connections_.emplace_back(clearButton_->signal_clicked().connect(
      [this] { toState([](MainWindowState& state) { state.requestClearLocalEntries(); }); }));
  append(*header);
}

void LocalM3UPanelView::buildList(LogoLoader& loader) {
  auto& filter = state_.localM3UFilter();
  list_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, panelSpacing);
  list_->set_vexpand(true);
  searchField_ = Gtk::make_managed<Gtk::Entry>();
  setPlaceholderAndName(*searchField_, LocalM3UTexts::searchPlaceholder);
  // An entry otherwise asks for room for many characters; asking for one keeps its natural width
  // small, and the vertical box still stretches it to the full column.
  searchField_->set_width_chars(1);
  list_->append(*searchField_);

  auto* filterRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, filterSpacing);
  // Equal shares keep the two menus the same width however long the chosen country or category is.
  filterRow->set_homogeneous(true);
  // The items are read from the filter whenever the menu asks for them, so they follow the saved
  // links. The choice is written to the window's shared selection instead of the filter; the panel
  // state keeps the two equal. The lambda's reference is to the state's own filter, so it stays
  // valid after this method returns, as long as the state lives.
  countryMenu_ = Gtk::make_managed<ChannelFilterMenuButton>(
      FilterMenuSymbol::globe,
      [&filter] { return ChannelListTexts::countryMenuItems(filter.countryCodes.get(), filter.selectedCountryCode.get()); },
      [this](const std::optional<std::string>& code) {
        toState([&](MainWindowState& state) { state.selectedCountryCode.set(code); });
      });
  categoryMenu_ = Gtk::make_managed<ChannelFilterMenuButton>(
      FilterMenuSymbol::grid,
      [&filter] { return ChannelListTexts::categoryMenuItems(filter.categories.get(), filter.selectedCategory.get()); },
      [this](const std::optional<std::string>& category) {
        toState([&](MainWindowState& state) { state.selectedCategory.set(category); });
      });
  filterRow->append(*countryMenu_);
  filterRow->append(*categoryMenu_);
  list_->append(*filterRow);

  countLine_ = makeLabel({}, "velmora-channel-header");
  list_->append(*countLine_);
  rows_ = Gtk::make_managed<LocalM3UListView>(state_, loader);
  // The sidebar gives the panel no more than its natural height: the rows
  // ask for all of theirs, and scroll within what is left of the column.
  rows_->set_propagate_natural_height(true);
  list_->append(*rows_);
  append(*list_);
}

void LocalM3UPanelView::bindState() {
  auto& filter = state_.localM3UFilter();
  // The panel is there only while its section is chosen. Shown before the
  // sidebar turns to it (this binding is older than the sidebar's), and
  // hidden otherwise, so that its lines never take part in measuring the
  // other panel.
  connections_.emplace_back(state_.selectedSidebarSection.bind([this](const std::optional<PlayerSidebarSection>& section) {
    // An empty optional compares unequal to any section, so the panel is also hidden when no
    // section is chosen.
    set_visible(section == PlayerSidebarSection::localM3U);
  }));
  connections_.emplace_back(
      state_.localM3UStore.entries.bind([this](const std::vector<PlaylistEntry>& entries) { showSavedCount(entries.size()); }));
  connections_.emplace_back(state_.model.errorMessage.bind([this](const std::optional<std::string>& message) {
    errorLine_->set_text(message.value_or(""));
    errorLine_->set_visible(message.has_value());
  }));
  connections_.emplace_back(filter.result.bind([this](const ChannelListFilter::Result& result) {
    countLine_->set_text(LocalM3UTexts::countLine(result.shownCount(), result.totalCount()));
  }));
  // Every keystroke filters at once; the field follows the state when
  // someone else resets the search.
  searchBinding_.emplace(*searchField_, [this](const std::string& text) {
    toState([&](MainWindowState& state) { state.channelSearch.set(text); });
  });
  // This must follow the emplace above, since the callback dereferences searchBinding_.
  connections_.emplace_back(state_.channelSearch.bind([this](const std::string& text) { searchBinding_->show(text); }));
  // The label follows the shared selection, not the click, so a choice made or reset elsewhere in
  // the window shows here too.
  connections_.emplace_back(state_.selectedCountryCode.bind([this](const std::optional<std::string>& code) {
    countryMenu_->setLabelText(ChannelListTexts::countryMenuLabel(code));
  }));
  connections_.emplace_back(state_.selectedCategory.bind([this](const std::optional<std::string>& category) {
    categoryMenu_->setLabelText(ChannelListTexts::categoryMenuLabel(category));
  }));
}

// The count is of the saved links, not of the filtered ones: a search without matches leaves the
// list and its search field in place, so the user can still change the text. With 0 saved only the
// empty text shows; with 3, the list, "Export" and "Clear" do.
void LocalM3UPanelView::showSavedCount(std::size_t count) {
  fileButtonLabel_->set_text(LocalM3UTexts::fileButtonLabel(count));
  exportButton_->set_visible(count > 0);
  clearButton_->set_visible(count > 0);
  emptyText_->set_visible(count == 0);
  list_->set_visible(count > 0);
}
