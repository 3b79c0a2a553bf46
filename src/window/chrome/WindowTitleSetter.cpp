/*
 * Builds the header bar once, then passes each configuration on in order: title, planned size,
 * width fit. The planner's sizes reach the sizer at once, while the width fit resizes through that
 * same sizer only after its delay, so for a new video the fitted width comes last. The header
 * bar's visibility is worked out from the recording flag and the window's full-screen property,
 * and again when either changes.
 */
#include "window/chrome/WindowTitleSetter.h"

#include <gtk/gtk.h>

#include "toolkit/AccessibleName.h"
#include "window/ShownText.h"

// widthFit_ keeps a reference to sizer_, which is declared before it and so is built first and
// destroyed after it.
WindowTitleSetter::WindowTitleSetter(Gtk::Window& window, Gtk::Widget& content, Scheduler& scheduler,
                                     WindowSizePlanner::InitialSize& initialSize)
    : window_(window),
      headerBar_(Gtk::make_managed<Gtk::HeaderBar>()),
      titleLabel_(Gtk::make_managed<Gtk::Label>()),
      finderButton_(Gtk::make_managed<Gtk::Button>()),
      initialSize_(initialSize),
      sizer_(window, content, scheduler),
      widthFit_(scheduler, sizer_) {
  titleLabel_->add_css_class("title");
  titleLabel_->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  titleLabel_->set_single_line_mode(true);
  titleLabel_->set_use_markup(false);
  titleLabel_->set_use_underline(false);
  headerBar_->set_title_widget(*titleLabel_);

  finderButton_->set_icon_name(finderButtonIconName);
  finderButton_->set_has_frame(false);
  finderButton_->add_css_class("velmora-finder-button");
  finderButton_->set_size_request(finderButtonWidth, finderButtonHeight);
  finderButton_->set_valign(Gtk::Align::CENTER);
  finderButton_->set_focus_on_click(false);
  setTooltipAndName(*finderButton_, finderButtonText);
  finderClickConnection_ = finderButton_->signal_clicked().connect([this] {
    // A copy: the action may replace itself through update().
    const auto action = finderAction_;
    // Empty before the first update() or when a configuration carries no action; calling an empty
    // std::function would throw.
    if (action) action();
  });
  headerBar_->pack_end(*finderButton_);
  window_.set_titlebar(*headerBar_);

  fullScreenConnection_ =
      window_.property_fullscreened().signal_changed().connect([this] { refreshHeaderBarVisibility(); });
}

void WindowTitleSetter::update(const Configuration& configuration) {
  finderAction_ = configuration.openV3E8Vadazoz;
  // The task bar's title too: the window manager is handed only a short one.
  const std::string title = ShownText::cut(configuration.title);
  window_.set_title(title);
  titleLabel_->set_text(title);

  if (const auto state = sizer_.sizingState()) {
    // With the initial size already claimed, showing the sidebar beside 600 × 400 content plans a
    // 780 × 360 minimum and 780 × 430 content.
    const WindowSizePlan plan = WindowSizePlanner::plan(configuration.sidebar, *state, initialSize_);
    if (plan.minimumContentSize) sizer_.applyMinimumContentSize(*plan.minimumContentSize);
    if (plan.contentSize) sizer_.applyContentSize(*plan.contentSize);
  }
  widthFit_.update({configuration.mediaLoadID, configuration.videoAspectRatio,
                    configuration.videoAspectMediaLoadID, configuration.sidebar,
                    configuration.isFullScreen || window_.is_fullscreen()});
}

void WindowTitleSetter::setHiddenForRecording(bool hidden) {
  hiddenForRecording_ = hidden;
  refreshHeaderBarVisibility();
}

void WindowTitleSetter::refreshHeaderBarVisibility() {
  // Leaving full screen shows the bar again even while the recording flag stays set.
  headerBar_->set_visible(!(hiddenForRecording_ && window_.is_fullscreen()));
}
