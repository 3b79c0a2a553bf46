#include "window/controlbar/RecordingButton.h"

#include <string_view>

#include <gtkmm/root.h>

#include "toolkit/AccessibleName.h"

namespace {

// The symbol is drawn centred on its plate.
void styleLabel(Gtk::Image& label, const char* iconName) {
  label.add_css_class("velmora-control-label");
  label.add_css_class("velmora-recording-label");
  label.set_size_request(23, 19);
  label.set_from_icon_name(iconName);
}

}  // namespace

RecordingButton::RecordingButton(PlayerRecordingController& recorder)
    : recorder_(recorder) {
  add_css_class("velmora-recording-control");
  set_valign(Gtk::Align::CENTER);
  set_hexpand(false);
  set_hhomogeneous(false);
  set_transition_type(Gtk::StackTransitionType::NONE);

  qualityButton_.add_css_class("velmora-control-menu");
  qualityButton_.set_has_frame(false);
  qualityButton_.set_size_request(29, -1);
  setTooltipAndName(qualityButton_, "Choose recording quality");
  if (auto* button = qualityButton_.get_first_child()) button->set_focus_on_click(false);
  styleLabel(qualityLabel_, "velmora-record-circle-symbolic");
  qualityButton_.set_child(qualityLabel_);
  qualityMenu_.addItem("velmora-record-circle-symbolic", "Normal Recording",
                       [this] { recorder_.toggleRecording(PlayerRecordingQuality::normal); });
  qualityMenu_.addItem("velmora-record-circle-fill-symbolic", "HD Recording (1080p)",
                       [this] { recorder_.toggleRecording(PlayerRecordingQuality::hd); });
  qualityButton_.set_popover(qualityMenu_);
  add(qualityButton_, menuPage);

  spinner_.set_size_request(23, 19);
  spinner_.set_halign(Gtk::Align::CENTER);
  add(spinner_, preparingPage);

  stopButton_.add_css_class("velmora-recording-stop");
  stopButton_.set_focus_on_click(false);
  setTooltipAndName(stopButton_, "Stop Recording");
  styleLabel(stopLabel_, "media-playback-stop-symbolic");
  stopLabel_.add_css_class("recording");
  stopButton_.set_child(stopLabel_);
  stopButton_.signal_clicked().connect([this] { recorder_.stopRecording(); });
  add(stopButton_, stopPage);

  stateBinding_ = recorder_.state.bind([this](PlayerRecordingState state) { show(state); });
}

void RecordingButton::releaseFocus() {
  auto* root = get_root();
  if (!root) return;
  for (auto* widget = root->get_focus(); widget; widget = widget->get_parent()) {
    if (widget == this) {
      root->unset_focus();
      return;
    }
  }
}

void RecordingButton::show(PlayerRecordingState state) {
  const char* page = menuPage;
  if (recorder_.isRecording()) {
    page = stopPage;
  } else if (state == PlayerRecordingState::preparing) {
    page = preparingPage;
  }
  // A menu left open over a page that goes away would stay on screen without
  // its button.
  if (page != std::string_view(menuPage)) qualityButton_.popdown();
  // A focus left on the page going away would be handed on, by the stack to
  // the page coming in (Stop, where Space would press it) or by the window to
  // the next control: the control lets go of it instead, so the swap moves
  // the focus nowhere and Space keeps its player meaning.
  if (get_visible_child_name() != page) releaseFocus();
  set_visible_child(page);
  if (page == std::string_view(preparingPage)) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
  set_sensitive(state != PlayerRecordingState::preparing && state != PlayerRecordingState::stopping);
}
