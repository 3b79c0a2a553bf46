/*
 * Builds a row's widgets once and then refills them for whichever stream the list hands it. show()
 * writes the texts, keeps a copy of the stream, and passes the saved flag and the download job on
 * to showSaved() and showJob(). The time, saved flag and download action last shown are
 * remembered, so an unchanged value costs no relabelling. Clicks travel the other way: each goes
 * through run(), which hands the stored stream to the owner's callback, so a reused row acts on
 * the entry it shows now.
 */
#include "V3E8Vadazoz/ui/SnifferDetectedStreamRow.h"

#include <algorithm>
#include <utility>

#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/snapshot.h>

#include "V3E8Vadazoz/engine/DetectedStreamTexts.h"
#include "V3E8Vadazoz/ui/SnifferWidgets.h"

namespace {

// Compared with a job's message in showJob(): a finished job shows its duration only if its
// message is exactly this text.
constexpr const char* savedMessage = "Saved";
// The divider under every row starts this far from the row's leading edge,
// under the text column rather than the symbol.
constexpr int dividerIndent = 36;

LongListRow::Look streamLook() {
  LongListRow::Look look;
  look.lineSpacing = 3;
  look.leadGap = 10;
  return look;
}

Gtk::Label* caption(std::initializer_list<const char*> styleClasses) {
  auto* label = makePlainLabel("", styleClasses);
  label->add_css_class("velmora-finder-caption2");
  label->set_xalign(0);
  label->set_single_line_mode(true);
  return label;
}

Gtk::Label* dimDot() {
  auto* dot = caption({"velmora-finder-secondary"});
  dot->set_text("\u00B7");
  dot->set_opacity(0.6);
  return dot;
}

void setShown(Gtk::Widget& widget, bool shown) {
  if (widget.get_visible() != shown) widget.set_visible(shown);
}

// Compares raw bytes, because Glib::ustring's own comparison collates by locale and could take two
// different texts for equal.
void setText(Gtk::Label& label, const std::string& text) {
  if (label.get_text().raw() != text) label.set_text(text);
}

}  // namespace

// Glib::ObjectBase is a virtual base, so the type's name has to be given here, by the most derived
// class, and not by LongListRow.
SnifferDetectedStreamRow::SnifferDetectedStreamRow(Actions actions)
    : Glib::ObjectBase("VelmoraSnifferDetectedStreamRow"),
      LongListRow(LogoLoader::shared(), streamLook()),
      actions_(std::move(actions)) {
  add_css_class("velmora-finder-stream-row");
  setMonospaceSubtitle(true);
  // The finder's blue.
  setPlaceholderSymbol("video-x-generic-symbolic", GdkRGBA{0.0F, 0.478F, 1.0F, 1.0F});

  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  auto* detail = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  auto* time = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
  time->append(*makeSymbol("document-open-recent-symbolic", 9, {"velmora-finder-secondary"}));
  date_ = caption({"velmora-finder-secondary"});
  time->append(*date_);
  detail->append(*time);
  // The dot belongs to the badge that follows it: showSaved() shows and hides both together, so no
  // separator is left standing alone.
  badgeDot_ = dimDot();
  detail->append(*badgeDot_);
  badge_ = Gtk::make_managed<Gtk::Button>();
  badge_->add_css_class("flat");
  badge_->add_css_class("velmora-finder-stream-badge");
  auto* badgeContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 3);
  badgeContent->append(*makeSymbol("emblem-ok-symbolic", 9, {"velmora-finder-accent"}));
  badgeContent->append(*makePlainLabel("Saved to Local M3U", {"velmora-finder-accent", "velmora-finder-badge-text"}));
  badgeContent->append(*makeSymbol("pan-end-symbolic", 8, {"velmora-finder-accent"}));
  badge_->set_child(*badgeContent);
  badgeTooltip_.emplace(*badge_, PlainTooltip::Naming::namesWidget);
  badgeTooltip_->set("Click to open Local M3U playlist in Player");
  badge_->signal_clicked().connect([this] {
    run(actions_.openSaved);
  });
  // The fill deepens while the pointer is over the badge; the style sheet
  // holds both shades.
  auto badgeHover = Gtk::EventControllerMotion::create();
  badgeHover->signal_enter().connect([this](double, double) { setBadgeHovered(true); });
  badgeHover->signal_leave().connect([this] { setBadgeHovered(false); });
  badge_->add_controller(badgeHover);
  detail->append(*badge_);
  detailsDot_ = dimDot();
  detail->append(*detailsDot_);
  details_ = caption({"velmora-finder-secondary"});
  details_->set_ellipsize(Pango::EllipsizeMode::END);
  detail->append(*details_);
  footer->append(*detail);

  status_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
  progress_ = Gtk::make_managed<Gtk::ProgressBar>();
  progress_->set_size_request(progressWidth, -1);
  progress_->set_valign(Gtk::Align::CENTER);
  status_->append(*progress_);
  message_ = caption({"velmora-finder-secondary"});
  message_->set_ellipsize(Pango::EllipsizeMode::END);
  status_->append(*message_);
  savedDot_ = dimDot();
  status_->append(*savedDot_);
  duration_ = caption({"velmora-finder-red"});
  duration_->add_css_class("velmora-finder-semibold");
  status_->append(*duration_);
  footer->append(*status_);
  setFooter(footer);

  // Made without a fixed action, since what a click means depends on the saved state the row shows
  // at that moment. The label is a start value that showSaved() replaces.
  save_ = addButton("Save", nullptr);
  saveTooltip_.emplace(*save_);
  save_->signal_clicked().connect([this] {
    run(shownSaved_.value_or(false) ? actions_.openSaved : actions_.save);
  });
  copy_ = addButton("Copy", &Actions::copy);
  download_ = addButton("Download", nullptr);
  download_->signal_clicked().connect([this] {
    // Starts from download and is redirected by the state last shown, so the click does what the
    // button's label says even if the job has changed since. Pointing at the callback avoids
    // copying it.
    const Action* act = &actions_.download;
    if (shownDownload_ == DownloadAction::stop) act = &actions_.stop;
    if (shownDownload_ == DownloadAction::openFolder) act = &actions_.openFolder;
    run(*act);
  });
  openInPlayer_ = addButton("Open in Player", &Actions::openInPlayer);
  // Both calls need the buttons, tooltips and labels made above. The remembered values are still
  // empty, so neither call is skipped as unchanged; they give the new row its labels and hide the
  // badge and the status line.
  showSaved(false);
  showJob(nullptr);
}

// Makes a small button and puts it among the row's controls. With a member pointer, a click runs
// that member of actions_, looked up at click time; with null the caller connects its own handler.
Gtk::Button* SnifferDetectedStreamRow::addButton(const char* label, Action Actions::*action) {
  auto* button = Gtk::make_managed<Gtk::Button>(label);
  button->set_use_underline(false);
  button->add_css_class("velmora-finder-mini");
  button->set_valign(Gtk::Align::CENTER);
  if (action) {
    button->signal_clicked().connect([this, action] {
      run(actions_.*action);
    });
  }
  return &appendControl(button);
}

void SnifferDetectedStreamRow::run(const Action& action) const {
  // A callback left empty, or a click before the first show(), does nothing.
  if (!action || !stream_) return;
  // A copy: the action may change what the row shows before it is done.
  const DetectedStream stream = *stream_;
  action(stream);
}

// An active job gives stop, even if it already has a destination. No job, or an ended one without
// a destination, gives download, so it can be started again. An ended job with a destination gives
// openFolder.
SnifferDetectedStreamRow::DownloadAction SnifferDetectedStreamRow::downloadAction(const M3U8DownloadJobState* job) {
  if (job && job->isActive) return DownloadAction::stop;
  if (!job || !job->destination) return DownloadAction::download;
  return DownloadAction::openFolder;
}

const char* SnifferDetectedStreamRow::downloadLabel(DownloadAction action) {
  switch (action) {
    case DownloadAction::stop:
      return "Stop";
    case DownloadAction::openFolder:
      return "Open Folder";
    case DownloadAction::download:
      break;
  }
  return "Download";
}

// Without a display name the address moves up into the name's place and the second line stays
// empty, so the address is not shown twice.
void SnifferDetectedStreamRow::show(const DetectedStream& stream, bool isSaved, const M3U8DownloadJobState* job) {
  const std::string address = stream.url.absoluteString();
  if (stream.displayName)
    LongListRow::show({*stream.displayName, address, std::nullopt, *stream.displayName});
  else
    LongListRow::show({address, std::nullopt, std::nullopt, address});
  // The date is formatted only when the detection time differs from the one shown. On the first
  // call shownTime_ is empty and so differs from any time.
  if (shownTime_ != stream.detectedAt) {
    shownTime_ = stream.detectedAt;
    setText(*date_, DetectionDateText::shared().text(stream.detectedAt));
  }
  const std::string details = detectedStreamDetails(stream);
  setText(*details_, details);
  setShown(*detailsDot_, !details.empty());
  setShown(*details_, !details.empty());
  stream_ = stream;
  showSaved(isSaved);
  showJob(job);
}

void SnifferDetectedStreamRow::setBadgeHovered(bool hovered) {
  if (badgeHovered_ == hovered) return;
  badgeHovered_ = hovered;
  if (hovered)
    badge_->add_css_class(badgeHoveredClass);
  else
    badge_->remove_css_class(badgeHoveredClass);
}

// shownSaved_ is an optional: while empty it equals neither true nor false, so the constructor's
// showSaved(false) still runs in full.
void SnifferDetectedStreamRow::showSaved(bool isSaved) {
  if (shownSaved_ == isSaved) return;
  shownSaved_ = isSaved;
  save_->set_label(isSaved ? "Saved" : "Save");
  saveTooltip_->set(isSaved ? "Saved to Local M3U (Click to open in Player)" : "Save to Local M3U");
  setShown(*badgeDot_, isSaved);
  setShown(*badge_, isSaved);
  // A badge that goes hears no leave.
  if (!isSaved) setBadgeHovered(false);
}

// Only the button's label and style are tied to a change of action. The bar and the message are
// checked on each call, because they move on while the action stays stop.
void SnifferDetectedStreamRow::showJob(const M3U8DownloadJobState* job) {
  const DownloadAction action = downloadAction(job);
  if (shownDownload_ != action) {
    shownDownload_ = action;
    download_->set_label(downloadLabel(action));
    if (action == DownloadAction::openFolder) {
      download_->add_css_class("destructive-action");
    } else {
      download_->remove_css_class("destructive-action");
    }
  }
  // An active job whose progress is not known shows its message without a bar. At 0.0 the bar does
  // show, since the test is whether a progress value exists, not how large it is.
  const bool showsBar = job && job->isActive && job->progress;
  setShown(*progress_, showsBar);
  if (showsBar && progress_->get_fraction() != *job->progress) progress_->set_fraction(*job->progress);
  const std::optional<std::string> duration =
      job && !job->isActive && job->message == savedMessage && job->duration
          ? formattedDownloadDuration(*job->duration)
          : std::nullopt;
  // The line shows for a job even when its message is empty. Without a job the message is also
  // cleared below, which is what makes statusText() empty then.
  setShown(*status_, job != nullptr);
  if (duration) {
    message_->add_css_class("velmora-finder-medium");
  } else {
    message_->remove_css_class("velmora-finder-medium");
  }
  setText(*message_, job ? job->message : "");
  setShown(*savedDot_, duration.has_value());
  setShown(*duration_, duration.has_value());
  setText(*duration_, duration.value_or(""));
}

void SnifferDetectedStreamRow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  LongListRow::snapshot_vfunc(snapshot);
  // Drawn across the row's padding, whose origin is the content's corner.
  GtkStyleContext* style = gtk_widget_get_style_context(gobj());
  GtkBorder padding{};
  gtk_style_context_get_padding(style, &padding);
  GdkRGBA color;
  gtk_style_context_get_color(style, &color);
  // A fainter shade of the row's own text colour, so the divider follows the theme.
  color.alpha *= 0.15F;
  const int outerWidth = get_width() + padding.left + padding.right;
  // A row narrower than the indent gets a line of length zero rather than a negative one.
  const int length = std::max(0, outerWidth - dividerIndent);
  const int start = get_direction() == Gtk::TextDirection::RTL ? 0 : dividerIndent;
  const graphene_rect_t line = GRAPHENE_RECT_INIT(static_cast<float>(start - padding.left),
                                                   static_cast<float>(get_height() + padding.bottom - 1),
                                                   static_cast<float>(length), 1.0F);
  gtk_snapshot_append_color(snapshot->gobj(), &color, &line);
}

// Reads the labels rather than the job. The duration's visible flag is its own, so the text is the
// same while the row or the pane is hidden.
std::string SnifferDetectedStreamRow::statusText() const {
  std::string text = message_->get_text();
  if (duration_->get_visible()) text += " " + savedDot_->get_text() + " " + duration_->get_text();
  return text;
}
