#include "window/controlbar/PlayerControlBar.h"

#include <cmath>

#include <gdk/gdk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/window.h>

#include "playback/PlayerTimeText.h"
#include "toolkit/AccessibleName.h"

namespace {

// Moves `slider` without its value-changed handler `moved` hearing of it.
void setQuietly(Gtk::Scale& slider, sigc::connection& moved, double value) {
  moved.block();
  slider.set_value(value);
  moved.unblock();
}

}  // namespace

PlayerControlBar::PlayerControlBar(PlayerModel& model, MediaPlayer& player, PlayerControlBarHost& host,
                                   PlayerRecordingController& recorder)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL),
      model_(model),
      player_(player),
      host_(host),
      skipBack_("media-seek-backward-symbolic", ControlProminence::regular, "Skip back 10 seconds"),
      playPause_("media-playback-start-symbolic", ControlProminence::prominent, "Play"),
      stop_("media-playback-stop-symbolic", ControlProminence::regular, "Stop"),
      skipForward_("media-seek-forward-symbolic", ControlProminence::regular, "Skip forward 10 seconds"),
      separator_(Gtk::Orientation::VERTICAL),
      sidebar_("view-list-symbolic", ControlProminence::regular, "Show or hide sidebar"),
      seekSlider_(Gtk::Orientation::HORIZONTAL),
      mute_("audio-volume-high-symbolic", ControlProminence::regular, "Mute or unmute"),
      volumeSlider_(Gtk::Orientation::HORIZONTAL),
      recordingButton_(recorder),
      portraitModeMenu_(host),
      fullScreen_("view-fullscreen-symbolic", ControlProminence::regular, "Enter full screen"),
      layout_(ControlBarLayoutManager::create({leastGap, gap})) {
  add_css_class("velmora-control-bar");
  set_size_request(-1, height);
  set_layout_manager(layout_);

  separator_.add_css_class("velmora-control-separator");
  separator_.set_size_request(-1, 22);
  separator_.set_valign(Gtk::Align::CENTER);
  separator_.set_margin_start(1);
  separator_.set_margin_end(1);

  for (auto* label : {&elapsed_, &remaining_}) {
    label->add_css_class("velmora-control-time");
    label->set_xalign(0.5);
    label->set_valign(Gtk::Align::CENTER);
  }
  // Narrower than these when the bar is, down to their text.
  layout_->preferWidth(elapsed_, 44);
  layout_->preferWidth(remaining_, 52);

  setUpSlider(seekSlider_);
  seekSlider_.set_hexpand(true);
  seekSlider_.set_size_request(leastSeekSliderWidth, -1);
  setAccessibleName(seekSlider_, "Seek");
  seekSlider_.set_range(0, 1);
  setUpSlider(volumeSlider_);
  volumeSlider_.set_size_request(leastVolumeSliderWidth, -1);
  layout_->preferWidth(volumeSlider_, 78);
  setAccessibleName(volumeSlider_, "Volume");
  volumeSlider_.set_range(0, 1);

  append(skipBack_);
  append(playPause_);
  append(stop_);
  append(skipForward_);
  append(separator_);
  append(sidebar_);
  append(elapsed_);
  append(seekSlider_);
  append(remaining_);
  append(mute_);
  append(volumeSlider_);
  append(recordingButton_);
  append(portraitModeMenu_);
  append(fullScreen_);

  // Widgets are sigc::trackable and belong to the bar, so these handlers
  // never outlive what they touch.
  skipBack_.signal_clicked().connect([this] { model_.skip(-10); });
  playPause_.signal_clicked().connect([this] { model_.togglePlayback(); });
  stop_.signal_clicked().connect([this] { model_.stop(); });
  skipForward_.signal_clicked().connect([this] { model_.skip(10); });
  sidebar_.signal_clicked().connect([this] { host_.toggleSidebarFromButton(); });
  mute_.signal_clicked().connect([this] { model_.toggleMute(); });
  fullScreen_.signal_clicked().connect([this] { toggleFullScreen(); });

  seekMoved_ = seekSlider_.signal_value_changed().connect([this] { seekState_.moveKnob(seekSlider_.get_value()); });
  volumeMoved_ = volumeSlider_.signal_value_changed().connect([this] { model_.setVolume(volumeSlider_.get_value()); });
  // GtkScale has no editing signals: the pointer's own press and release
  // tell where a drag starts and ends. In the capture phase the press
  // arrives before the knob moves and the release after it last moved.
  auto pointer = Gtk::EventControllerLegacy::create();
  pointer->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  pointer->signal_event().connect(sigc::mem_fun(*this, &PlayerControlBar::seekSliderEvent), false);
  seekSlider_.add_controller(pointer);

  bindModel();
}

PlayerControlBar::~PlayerControlBar() = default;

void PlayerControlBar::setUpSlider(Gtk::Scale& slider) {
  slider.add_css_class("velmora-control-slider");
  slider.set_draw_value(false);
  slider.set_focusable(false);
  slider.set_valign(Gtk::Align::CENTER);
}

void PlayerControlBar::bindModel() {
  bindings_.push_back(model_.isPlaying.bind([this](bool playing) {
    playPause_.setIconName(playing ? "media-playback-pause-symbolic" : "media-playback-start-symbolic");
    setTooltipAndName(playPause_, playing ? "Pause" : "Play");
  }));
  bindings_.push_back(model_.currentTime.bind([this](double) {
    pacer_.apply([this] {
      showTimes();
      showSeekPosition();
    });
  }));
  bindings_.push_back(model_.duration.bind([this](double duration) {
    seekMoved_.block();
    seekSlider_.set_range(0, SeekSliderState::upperBound(duration));
    seekMoved_.unblock();
    showTimes();
    showSeekPosition();
  }));
  bindings_.push_back(model_.isMuted.bind([this](bool muted) {
    mute_.setIconName(muted ? "audio-volume-muted-symbolic" : "audio-volume-high-symbolic");
  }));
  bindings_.push_back(
      model_.volume.bind([this](double volume) { setQuietly(volumeSlider_, volumeMoved_, volume); }));
  bindings_.push_back(host_.sidebarShown().bind([this](bool shown) { sidebar_.setSelected(shown); }));
}

void PlayerControlBar::showTimes() {
  // The texts follow the model also during a drag, never the knob.
  elapsed_.set_text(PlayerTimeText::time(*model_.currentTime));
  remaining_.set_text(PlayerTimeText::remaining(*model_.currentTime, *model_.duration));
}

void PlayerControlBar::showSeekPosition() {
  if (seekState_.seeking) return;
  const double value = seekState_.displayedValue(*model_.currentTime);
  // Each move of the knob repaints the whole window, picture included; in a
  // long video most of the model's ticks move it by less than a pixel.
  const auto adjustment = seekSlider_.get_adjustment();
  const double range = adjustment->get_upper() - adjustment->get_lower();
  const int track = seekSlider_.get_width();
  if (track > 0 && range > 0 && std::abs(value - seekSlider_.get_value()) * track / range < 0.5) return;
  setQuietly(seekSlider_, seekMoved_, value);
}

bool PlayerControlBar::seekSliderEvent(const Glib::RefPtr<const Gdk::Event>& event) {
  // gtkmm 4.8 wraps the event's type but not every field: read the C event.
  GdkEvent* raw = const_cast<GdkEvent*>(event->gobj());
  const GdkEventType type = gdk_event_get_event_type(raw);
  const bool primaryButton = (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) &&
                             gdk_button_event_get_button(raw) == GDK_BUTTON_PRIMARY;
  if ((primaryButton && type == GDK_BUTTON_PRESS) || type == GDK_TOUCH_BEGIN) {
    seekState_.beginDrag(*model_.currentTime);
  } else if ((primaryButton && type == GDK_BUTTON_RELEASE) || type == GDK_TOUCH_END ||
             type == GDK_TOUCH_CANCEL || type == GDK_GRAB_BROKEN) {
    // A lost grab ends the drag too, or the knob would stop following the
    // model for good.
    if (const auto target = seekState_.endDrag()) player_.seek(*target);
  }
  // Never consumed: the scale moves its knob as usual.
  return false;
}

void PlayerControlBar::toggleFullScreen() {
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  if (window->is_fullscreen()) {
    window->unfullscreen();
  } else {
    window->fullscreen();
  }
}
