#include "window/sidebar/SidebarView.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <string>

#include "toolkit/AccessibleName.h"

namespace {

constexpr int sectionSpacing = 4;
constexpr int sectionRowSideInset = 7;
constexpr int sectionRowTopInset = 8;
constexpr int labelSpacing = 3;
constexpr int symbolWidth = 11;
constexpr int symbolSize = 9;

std::string pageName(PlayerSidebarSection section) { return std::string(PlayerSidebarSections::rawValue(section)); }

}  // namespace

SidebarView::SidebarView(MainWindowState& state)
    : Gtk::Box(Gtk::Orientation::VERTICAL), state_(state), stateAlive_(state.lifetimeToken()) {
  add_css_class("velmora-sidebar-content");
  set_vexpand(true);

  auto* sections = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, sectionSpacing);
  sections->set_homogeneous(true);
  sections->set_margin_start(sectionRowSideInset);
  sections->set_margin_end(sectionRowSideInset);
  sections->set_margin_top(sectionRowTopInset);
  sections->set_margin_bottom(sectionRowTopInset);
  networkButton_ = makeSectionButton("Network", "network-workgroup-symbolic", PlayerSidebarSection::network);
  localM3UButton_ = makeSectionButton("Local M3U", "folder-symbolic", PlayerSidebarSection::localM3U);
  sections->append(*networkButton_);
  sections->append(*localM3UButton_);
  append(*sections);

  divider_ = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  append(*divider_);

  panels_ = Gtk::make_managed<Gtk::Stack>();
  panels_->set_transition_type(Gtk::StackTransitionType::SLIDE_DOWN);
  // The panel swap takes as long as the selection's own change.
  panels_->set_transition_duration(static_cast<guint>(Transition::standard().duration.count()));
  panels_->set_vhomogeneous(false);
  // Only the panel on show asks for width: the stack measures a hidden page
  // at its least height, where a wrapping error line is one long line.
  panels_->set_hhomogeneous(false);
  networkPanel_ = Gtk::make_managed<NetworkPanelView>(state_);
  panels_->add(*networkPanel_, pageName(PlayerSidebarSection::network));
  localM3UPanel_ = Gtk::make_managed<LocalM3UPanelView>(state_);
  panels_->add(*localM3UPanel_, pageName(PlayerSidebarSection::localM3U));
  // The column is as wide as the window makes it: the address field's long
  // placeholder and the error caption shorten or wrap inside it instead of
  // widening it.
  panelsArea_ = Gtk::make_managed<LeastWidthBin>(*panels_);
  panelsArea_->set_vexpand(true);
  // The panels take the column's whole height, so that a channel list
  // scrolls inside what is left below their fields.
  panelsArea_->set_valign(Gtk::Align::FILL);
  append(*panelsArea_);

  connections_.emplace_back(state_.selectedSidebarSection.bind([this](const auto& section) { showSection(section); }));
}

SidebarView::~SidebarView() = default;

Gtk::Button& SidebarView::sectionButton(PlayerSidebarSection section) {
  return section == PlayerSidebarSection::network ? *networkButton_ : *localM3UButton_;
}

Gtk::Button* SidebarView::makeSectionButton(const char* title, const char* iconName, PlayerSidebarSection section) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("flat");
  button->add_css_class("velmora-section-button");
  button->set_hexpand(true);
  auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, labelSpacing);
  label->set_halign(Gtk::Align::CENTER);
  auto* symbol = Gtk::make_managed<Gtk::Image>();
  symbol->set_from_icon_name(iconName);
  symbol->set_pixel_size(symbolSize);
  symbol->set_size_request(symbolWidth, -1);
  auto* text = Gtk::make_managed<Gtk::Label>(title);
  text->set_single_line_mode(true);
  text->set_ellipsize(Pango::EllipsizeMode::END);
  label->append(*symbol);
  label->append(*text);
  button->set_child(*label);
  nameByLabel(*button, *text);
  connections_.emplace_back(button->signal_clicked().connect(
      [this, section] { toState([&](MainWindowState& state) { state.clickSection(section); }); }));
  return button;
}

void SidebarView::showSection(const std::optional<PlayerSidebarSection>& section) {
  for (const auto candidate : PlayerSidebarSections::allCases) {
    auto& button = sectionButton(candidate);
    if (section == candidate) {
      button.add_css_class("velmora-selected");
    } else {
      button.remove_css_class("velmora-selected");
    }
  }
  divider_->set_visible(section.has_value());
  panelsArea_->set_visible(section.has_value());
  if (section) panels_->set_visible_child(pageName(*section));
}
