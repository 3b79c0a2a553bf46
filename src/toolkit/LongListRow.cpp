/*
 * Shows one row of a long list in a single widget: the lead tile and up to three text lines are
 * painted directly, while controls and a footer are child widgets. show() takes new content,
 * updates what differs and asks for a redraw only, since the row's height follows from its look,
 * fonts and children, not its texts. Allocation records where the text ends and how tall the
 * footer is; geometry() turns this into the positions that drawing, tooltips and the footer share.
 * Fonts and icons are fetched on first use and again once their cache is cleared.
 */
#include "toolkit/LongListRow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <gdkmm/display.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/tooltip.h>

#include "platform/GLibPtr.h"
#include "toolkit/AccessibleName.h"
#include "toolkit/ActivationKeys.h"

namespace {

constexpr int speakerSize = 9;
constexpr int speakerGap = 5;
constexpr int symbolSize = 16;
// Kept between neighbouring controls; size_allocate_vfunc puts none after the last one, which
// touches the row's end edge.
constexpr int controlSpacing = 6;
// Room between the text and the first control.
constexpr int controlGap = 8;
// Room kept above and below the two lines when they set the row's height.
constexpr int lineMargin = 2;
// Room between the lines and a footer.
constexpr int footerSpacing = 3;
// Dims the placeholder symbol, unless setPlaceholderSymbol gave a colour, which is used as it is.
constexpr double symbolAlpha = 0.55;
constexpr double badgeRadius = 6;
// The last resort for a badge, when the style defines neither of the two accent names that
// drawLead looks up.
constexpr GdkRGBA accentBlue{0.208F, 0.518F, 0.894F, 1.0F};
constexpr double badgeGroundAlpha = 0.12;
constexpr double neutralGroundAlpha = 0.10;
constexpr double neutralSymbolAlpha = 0.55;

// Single paragraph mode keeps a text with line breaks on one line, so it cannot outgrow the slot
// that the row's height allows for it.
GObjectPtr<PangoLayout> plainLine(Gtk::Widget& widget, PangoEllipsizeMode ellipsize) {
  auto layout = GObjectPtr<PangoLayout>::adopt(gtk_widget_create_pango_layout(widget.gobj(), nullptr));
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  pango_layout_set_ellipsize(layout.get(), ellipsize);
  return layout;
}

// Sets the layout's text only when it differs: a new text is laid out anew.
void setText(PangoLayout* layout, const std::string& text) {
  if (text == pango_layout_get_text(layout)) return;
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
}

// Taken from the font's metrics, not from a text, so that rows with the same look and fonts keep
// the same height whatever they show. Rounded up to whole pixels: 18.2 becomes 19.
int lineHeight(PangoContext* context, const PangoFontDescription* font) {
  const std::unique_ptr<PangoFontMetrics, GLibFree<pango_font_metrics_unref>> metrics(
      pango_context_get_metrics(context, font, nullptr));
  return PANGO_PIXELS_CEIL(pango_font_metrics_get_height(metrics.get()));
}

// The lookup fails when the style defines no such colour; the unset `color` is then never read.
GdkRGBA namedColor(Gtk::Widget& widget, const char* name, const GdkRGBA& fallback) {
  GdkRGBA color;
  return gtk_style_context_lookup_color(gtk_widget_get_style_context(widget.gobj()), name, &color) ? color
                                                                                                    : fallback;
}

void drawSymbol(GtkSnapshot* snapshot, const Glib::RefPtr<Gtk::IconPaintable>& icon, float x, float y, int size,
                const GdkRGBA& color) {
  // Null until a name has been looked up, as for a lead symbol whose name is empty: nothing is
  // drawn then.
  if (!icon) return;
  gtk_snapshot_save(snapshot);
  const graphene_point_t at = GRAPHENE_POINT_INIT(x, y);
  gtk_snapshot_translate(snapshot, &at);
  // Only one colour is passed, the foreground, so the symbol is tinted to match the text or accent
  // it stands beside.
  gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon->gobj()), snapshot, size, size, &color, 1);
  gtk_snapshot_restore(snapshot);
}

}  // namespace

LongListRow::LongListRow(LogoLoader& loader, int lineSpacing)
    : LongListRow(loader, Look{.lineSpacing = lineSpacing}) {}

// The three layouts live as long as the row and are made even for lines the look leaves out, so
// the other methods can use them without a null check. The type name given to ObjectBase registers
// a GType of the row's own, through which GTK reaches the overridden measure, allocate and
// snapshot functions.
LongListRow::LongListRow(LogoLoader& loader, const Look& look)
    : Glib::ObjectBase("VelmoraLongListRow"), loader_(loader), look_(look) {
  // Before anything asks for the row's accessible, which fixes its role.
  g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
  set_focusable(true);
  titleLines_ = plainLine(*this, look_.title.ellipsize);
  subtitleLines_ = plainLine(*this, look_.subtitle.value_or(LineLook{}).ellipsize);
  detailLines_ = plainLine(*this, look_.detail.value_or(LineLook{}).ellipsize);

  auto click = Gtk::GestureClick::create();
  click->set_name("long-list-row-click");
  click->set_button(GDK_BUTTON_PRIMARY);
  // Activation waits for the release, so a press can still be taken back by moving off the row
  // before letting go.
  click->signal_released().connect([this](int, double x, double y) { activateIfOwnPoint(x, y); });
  add_controller(click);
  auto menuClick = Gtk::GestureClick::create();
  menuClick->set_name("long-list-row-menu-click");
  menuClick->set_button(GDK_BUTTON_SECONDARY);
  menuClick->signal_pressed().connect([this](int, double x, double y) { contextMenu_.emit(x, y); });
  add_controller(menuClick);
  // Touch screens have no secondary button: a long press opens the menu too.
  auto press = Gtk::GestureLongPress::create();
  press->set_touch_only(true);
  press->signal_pressed().connect([this](double x, double y) { contextMenu_.emit(x, y); });
  add_controller(press);
  auto keys = Gtk::EventControllerKey::create();
  keys->set_name("long-list-row-keys");
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        // False lets other keys travel on, so that the list around the row can still use them for
        // moving and scrolling.
        if (!isActivationKey(keyval)) return false;
        activate_.emit();
        return true;
      },
      false);
  add_controller(keys);

  set_has_tooltip(true);
  signal_query_tooltip().connect(
      [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
        // A tooltip asked for by keyboard has no meaningful pointer position, so it gives the
        // row's action instead of the text under a point.
        const std::optional<std::string> text = keyboard ? std::optional<std::string>(action_) : tooltipAt(x, y);
        if (!text || text->empty()) return false;
        tooltip->set_text(*text);
        return true;
      },
      false);
  // A row that GTK lets go is finalized before its C++ part goes, and it
  // must have no children left by then.
  signal_destroy().connect([this] { dropControls(); });
}

// Does nothing when the destroy signal has already released the children, since dropControls
// leaves its members empty.
LongListRow::~LongListRow() { dropControls(); }

// Each member is emptied before its widgets are unparented, so a second call, or code that runs
// during unparenting, finds no child that is already on its way out.
void LongListRow::dropControls() {
  for (Gtk::Widget* control : std::exchange(controls_, {})) control->unparent();
  if (Gtk::Widget* footer = std::exchange(footer_, nullptr)) footer->unparent();
}

void LongListRow::setFooter(Gtk::Widget* footer) {
  // The first footer stays for the row's life: null or a later footer is ignored.
  if (footer_ || !footer) return;
  footer->set_parent(*this);
  footer_ = footer;
  queue_resize();
}

void LongListRow::setPlaceholderSymbol(std::string iconName, std::optional<GdkRGBA> color) {
  placeholderName_ = std::move(iconName);
  placeholderColor_ = color;
  // Makes drawLead look the icon up again under the new name.
  symbol_.reset();
  queue_draw();
}

void LongListRow::setMonospaceSubtitle(bool monospace) {
  if (monospace == monospaceSubtitle_) return;
  monospaceSubtitle_ = monospace;
  // Derived again at the next measure or drawing.
  titleFont_.reset();
  queue_resize();
}

// The order of adoption is the order on screen, from the row's start to its end, so the control
// adopted last sits at the edge. The list holds plain pointers: a control must stay a child of the
// row until dropControls releases it.
void LongListRow::adoptControl(Gtk::Widget& control) {
  control.set_parent(*this);
  controls_.push_back(&control);
}

// Called each time a row is bound to an entry, so each part is compared first: an unchanged text
// is not laid out again, an unchanged icon not looked up, and an unchanged accessible name not set
// again.
void LongListRow::show(const Content& content) {
  if (content.title != title_) {
    title_ = content.title;
    setText(titleLines_.get(), title_);
  }
  if (content.subtitle != subtitle_) {
    subtitle_ = content.subtitle;
    // The layout cannot hold "no text", so it gets an empty one; `subtitle_` keeps the difference,
    // and geometry() gives a missing line no room.
    setText(subtitleLines_.get(), subtitle_.value_or(""));
  }
  if (content.detail != detail_) {
    detail_ = content.detail;
    setText(detailLines_.get(), detail_.value_or(""));
  }
  if (content.symbol != symbolName_) {
    symbolName_ = content.symbol;
    leadSymbol_.reset();
  }
  accented_ = content.accented;
  if (content.action != action_) {
    action_ = content.action;
    setAccessibleName(*this, action_);
  }
  // Other leads never start a load, even when the content carries a logo address.
  if (look_.lead == Lead::logo) setLogo(content.logo);
  setCurrent(content.isCurrent);
  queue_draw();
}

void LongListRow::showNothing() { show({}); }

void LongListRow::setCurrent(bool isCurrent) {
  if (isCurrent == isCurrent_) return;
  isCurrent_ = isCurrent;
  if (isCurrent_)
    add_css_class("current");
  else
    remove_css_class("current");
  // Without derived fonts there is nothing to apply yet; refreshFonts picks the right title font
  // when it runs. No resize is needed, because the title's slot already fits both weights.
  if (titleFont_) applyTitleFont();
  queue_draw();
}

void LongListRow::setLogo(const std::optional<Url>& address) {
  // The same address keeps what it shows or the load under way.
  if (address == logoAddress_) return;
  logoAddress_ = address;
  // Must come before load(): a remembered logo is delivered inside that call, and clearing
  // afterwards would wipe it. Until a later delivery the placeholder shows, not the previous
  // entry's logo.
  logo_.reset();
  // The loader counts in device pixels: a 32 by 24 tile at scale factor 2 asks for 64 by 48, which
  // keeps the logo sharp.
  const int scale = std::max(1, get_scale_factor());
  // Assigning the new ticket drops the old one, so a slow load for the previous address can no
  // longer reach this row. The ticket is also what makes capturing `this` sound, as no delivery
  // runs after it is gone.
  ticket_ = loader_.load(address, {look_.leadWidth * scale, look_.leadHeight * scale},
                         [this](const Glib::RefPtr<Gdk::Texture>& logo) {
                           logo_ = logo;
                           queue_draw();
                         });
}

// Derives the fonts and slot heights when they are missing or when the Pango context has changed,
// for example through a new system font or resolution. Every reader of a slot height must come
// through here first; measure_vfunc and geometry() do so. It is const because those callers are,
// so it writes only cached state.
void LongListRow::refreshFonts() const {
  PangoContext* context = gtk_widget_get_pango_context(const_cast<GtkWidget*>(gobj()));
  const guint serial = pango_context_get_serial(context);
  // `titleFont_` stands for the whole set: resetting it alone, as setMonospaceSubtitle does,
  // renews all the fonts.
  if (titleFont_ && serial == fontSerial_) return;
  fontSerial_ = serial;
  const PangoFontDescription* base = pango_context_get_font_description(context);
  const auto scaled = [&](const LineLook& line, std::optional<PangoWeight> weight) {
    FontPtr font(pango_font_description_copy(base));
    const int size = pango_font_description_get_size(font.get());
    // Sizes are whole Pango units, 1024 to a point: 11 points are 11264, and a scale of 0.85 gives
    // 9574.4, rounded to 9574.
    const int scaledSize = static_cast<int>(std::lround(size * line.scale));
    // A description holds its size either in points or in device units. The scaled number has to
    // go back through the matching setter, or it would be read in the wrong unit.
    if (pango_font_description_get_size_is_absolute(font.get()))
      pango_font_description_set_absolute_size(font.get(), scaledSize);
    else
      pango_font_description_set_size(font.get(), scaledSize);
    if (weight) pango_font_description_set_weight(font.get(), *weight);
    if (line.monospace) pango_font_description_set_family(font.get(), "monospace");
    return font;
  };
  const LineLook subtitle = look_.subtitle.value_or(LineLook{});
  const LineLook detail = look_.detail.value_or(LineLook{});
  titleFont_ = scaled(look_.title, look_.title.weight);
  currentTitleFont_ = scaled(look_.title, PANGO_WEIGHT_BOLD);
  subtitleFont_ = scaled(subtitle, subtitle.weight);
  // Applied on top of the look, so the subtitle is monospace when either the look or the row asks
  // for it.
  if (monospaceSubtitle_) pango_font_description_set_family(subtitleFont_.get(), "monospace");
  detailFont_ = scaled(detail, detail.weight);
  applyTitleFont();
  pango_layout_set_font_description(subtitleLines_.get(), subtitleFont_.get());
  pango_layout_set_font_description(detailLines_.get(), detailFont_.get());
  // The larger of the two weights, so that a row which becomes current turns bold without changing
  // its height or moving its other lines.
  titleSlot_ = std::max(lineHeight(context, titleFont_.get()), lineHeight(context, currentTitleFont_.get()));
  subtitleSlot_ = lineHeight(context, subtitleFont_.get());
  detailSlot_ = lineHeight(context, detailFont_.get());
}

void LongListRow::applyTitleFont() const {
  pango_layout_set_font_description(titleLines_.get(), isCurrent_ ? currentTitleFont_.get() : titleFont_.get());
}

// Neither side depends on the other, so GTK asks for each once, and measure_vfunc can ignore the
// size it is offered.
Gtk::SizeRequestMode LongListRow::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

// Minimum and natural size are the same in both directions. The height counts the lines the look
// provides for, not those the present content fills, so rows of one look stay equally tall while a
// list recycles them.
void LongListRow::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                int& naturalBaseline) const {
  // Minus one tells GTK that the row has no baseline to align by.
  minimumBaseline = naturalBaseline = -1;
  int controls = 0;
  int tallest = 0;
  for (Gtk::Widget* control : controls_) {
    // A hidden control takes no room here, and size_allocate_vfunc skips it too; the two must
    // agree.
    if (!control->get_visible()) continue;
    int least = 0, wanted = 0, ignored = 0;
    control->measure(orientation, -1, least, wanted, ignored, ignored);
    if (orientation == Gtk::Orientation::HORIZONTAL)
      controls += wanted + controlSpacing;
    else
      tallest = std::max(tallest, wanted);
  }
  int footerLeast = 0, footerWanted = 0;
  if (footer_) {
    int ignored = 0;
    footer_->measure(orientation, -1, footerLeast, footerWanted, ignored, ignored);
  }
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    // The texts shrink into their ellipsis: they ask for no width.
    minimum = natural = look_.leadWidth + look_.leadGap + controls + controlGap + footerLeast;
    return;
  }
  refreshFonts();
  int lines = titleSlot_ + 2 * lineMargin;
  if (look_.subtitle) lines += look_.lineSpacing + subtitleSlot_;
  if (look_.detail) lines += look_.lineSpacing + detailSlot_;
  if (footer_) lines += footerSpacing + footerWanted;
  // The tallest need wins. With a least height of 40, a lead of 32, lines of 18 + 2 * 2 + 2 + 15 =
  // 39 and a control of 34, the row asks for 40.
  minimum = natural = std::max({look_.leastHeight, look_.leadHeight, lines, tallest});
}

// Turns an offset from the row's start edge into an x coordinate. In a 300 pixel row, a piece 50
// wide at offset 10 begins at 10 from left to right, and at 300 - 10 - 50 = 240 from right to
// left.
int LongListRow::mirrored(int start, int width) const {
  return get_direction() == Gtk::TextDirection::RTL ? get_width() - start - width : start;
}

// Places the controls from the end edge inwards, then gives the text what is left. In a 300 pixel
// row with two controls 24 wide, the last one starts at 276 and the first at 276 - 6 - 24 = 246,
// so the text ends at 246 - 8 = 238. From right to left the controls land at 0 and 30 instead.
void LongListRow::size_allocate_vfunc(int width, int height, int) {
  int end = width;
  bool first = true;
  for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
    if (!(*control)->get_visible()) continue;
    int least = 0, wanted = 0, leastHeight = 0, wantedHeight = 0, ignored = 0;
    (*control)->measure(Gtk::Orientation::HORIZONTAL, -1, least, wanted, ignored, ignored);
    (*control)->measure(Gtk::Orientation::VERTICAL, wanted, leastHeight, wantedHeight, ignored, ignored);
    if (!first) end -= controlSpacing;
    first = false;
    end -= wanted;
    const int x = get_direction() == Gtk::TextDirection::RTL ? width - end - wanted : end;
    (*control)->size_allocate(Gtk::Allocation(x, (height - wantedHeight) / 2, wanted, wantedHeight), -1);
  }
  // Without a visible control the text may run to the row's edge, with no gap kept.
  textEnd_ = first ? end : end - controlGap;
  if (footer_) {
    const int start = look_.leadWidth + look_.leadGap;
    const int footerWidth = std::max(0, textEnd_ - start);
    int least = 0, wanted = 0, ignored = 0;
    footer_->measure(Gtk::Orientation::HORIZONTAL, -1, least, wanted, ignored, ignored);
    // GTK wants no child allocated below its minimum, so in a narrow row the footer may reach past
    // the text's end.
    const int shownWidth = std::max(footerWidth, least);
    footer_->measure(Gtk::Orientation::VERTICAL, shownWidth, least, wanted, ignored, ignored);
    // Has to be set before geometry() is called in the next statement, which centres the lines and
    // the footer as one block and needs this height.
    footerHeight_ = wanted;
    footer_->size_allocate(Gtk::Allocation(mirrored(start, shownWidth), geometry().footerTop, shownWidth, wanted),
                           -1);
  }
}

// Unlike measure_vfunc, this counts only the lines the content has, so a row without a subtitle
// centres its title in the same height. For a 48 pixel row with a title slot of 18, a spacing of 2
// and a subtitle slot of 15, the block is 35: the title starts at 13 / 2 = 6 and the subtitle at 6
// + 18 + 2 = 26. A detail without a subtitle moves up into the subtitle's place.
LongListRow::Geometry LongListRow::geometry() const {
  refreshFonts();
  Geometry where;
  where.textStart = look_.leadWidth + look_.leadGap;
  where.textEnd = std::max(where.textStart, textEnd_);
  const int lines = titleSlot_ + (subtitle_ ? look_.lineSpacing + subtitleSlot_ : 0) +
                    (detail_ ? look_.lineSpacing + detailSlot_ : 0);
  const int block = lines + (footer_ ? footerSpacing + footerHeight_ : 0);
  where.titleTop = (get_height() - block) / 2;
  where.subtitleTop = where.titleTop + titleSlot_ + look_.lineSpacing;
  where.detailTop = subtitle_ ? where.subtitleTop + subtitleSlot_ + look_.lineSpacing : where.subtitleTop;
  where.footerTop = where.titleTop + lines + footerSpacing;
  return where;
}

int LongListRow::textWidth(PangoLayout* layout) const {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.width;
}

Gdk::Rectangle LongListRow::logoArea() const {
  return {mirrored(0, look_.leadWidth), (get_height() - look_.leadHeight) / 2, look_.leadWidth, look_.leadHeight};
}

// Gives the full text of the line under the pointer, which matters when the line is cut by an
// ellipsis, and the row's action anywhere else. The areas come from geometry(), as the drawing
// does, so the two stay in step.
std::optional<std::string> LongListRow::tooltipAt(double x, double y) const {
  const Geometry where = geometry();
  const auto within = [&](int start, int width, int top, int height) {
    const int left = mirrored(start, width);
    return x >= left && x < left + width && y >= top && y < top + height;
  };
  const int speaker = isCurrent_ ? speakerSize + speakerGap : 0;
  // Only the part that is drawn counts: a short title ends where its text ends, a long one where
  // the text area ends. On a current row the speaker symbol belongs to the title.
  const int titleWidth = std::min(speaker + textWidth(titleLines_.get()), where.textEnd - where.textStart);
  if (!title_.empty() && within(where.textStart, titleWidth, where.titleTop, titleSlot_)) return title_;
  if (subtitle_ && !subtitle_->empty()) {
    const int width = std::min(textWidth(subtitleLines_.get()), where.textEnd - where.textStart);
    if (within(where.textStart, width, where.subtitleTop, subtitleSlot_)) return *subtitle_;
  }
  if (detail_ && !detail_->empty()) {
    const int width = std::min(textWidth(detailLines_.get()), where.textEnd - where.textStart);
    if (within(where.textStart, width, where.detailTop, detailSlot_)) return *detail_;
  }
  if (action_.empty()) return std::nullopt;
  return action_;
}

void LongListRow::activateIfOwnPoint(double x, double y) {
  // A control's own click is the control's.
  if (!contains(x, y) || pick(x, y, Gtk::PickFlags::DEFAULT) != this) return;
  activate_.emit();
}

void LongListRow::drawLine(GtkSnapshot* snapshot, PangoLayout* layout, int start, int width, int top, int slot,
                           const GdkRGBA& color) const {
  // A negative width means "no limit" to Pango, which would switch the ellipsis off and let the
  // text run across the controls.
  if (width <= 0) return;
  // Pango counts 1024 units to a pixel, so a width of 200 pixels is set as 204800.
  if (pango_layout_get_width(layout) != width * PANGO_SCALE) pango_layout_set_width(layout, width * PANGO_SCALE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // A line starts at the row's start edge, whichever way its text runs.
  const int left = mirrored(start, width);
  // Once a layout has a width, Pango pushes a text of the opposite direction to the far side. An
  // 80 pixel Arabic text in a width of 200 then has a logical x of 120; taking that away brings it
  // back to the start edge, in line with the other texts.
  const int x = get_direction() == Gtk::TextDirection::RTL ? left + width - (logical.x + logical.width)
                                                           : left - logical.x;
  gtk_snapshot_save(snapshot);
  const graphene_point_t at =
      GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(top + (slot - logical.height) / 2));
  gtk_snapshot_translate(snapshot, &at);
  gtk_snapshot_append_layout(snapshot, layout, &color);
  gtk_snapshot_restore(snapshot);
}

// Paints the lead, then the texts, then the children, so that controls and footer lie on top.
void LongListRow::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshotRef) {
  GtkSnapshot* snapshot = snapshotRef->gobj();
  const Geometry where = geometry();
  GdkRGBA text;
  gtk_style_context_get_color(gtk_widget_get_style_context(gobj()), &text);
  // The plain text colour stands in when the style lacks the accent, so a current row is still
  // readable.
  const GdkRGBA accentText = isCurrent_ ? namedColor(*this, "velmora_accent_text", text) : text;

  drawLead(snapshot, text);

  int titleStart = where.textStart;
  if (isCurrent_) {
    if (!speaker_) {
      speaker_ = Gtk::IconTheme::get_for_display(get_display())
                     ->lookup_icon("audio-volume-high-symbolic", speakerSize, get_scale_factor(), get_direction(),
                                   Gtk::IconLookupFlags::FORCE_SYMBOLIC);
    }
    const GdkRGBA accent = namedColor(*this, "velmora_accent", text);
    drawSymbol(snapshot, speaker_, static_cast<float>(mirrored(titleStart, speakerSize)),
               static_cast<float>(where.titleTop + (titleSlot_ - speakerSize) / 2), speakerSize, accent);
    // Only the title moves aside for the speaker; the subtitle and detail keep the common start.
    titleStart += speakerSize + speakerGap;
  }
  GdkRGBA titleColor = accentText;
  // A current row ignores the dimming of its look and shows its lines at full strength.
  if (!isCurrent_) titleColor.alpha *= static_cast<float>(look_.title.alpha);
  drawLine(snapshot, titleLines_.get(), titleStart, where.textEnd - titleStart, where.titleTop, titleSlot_,
           titleColor);
  const auto lineColor = [&](const std::optional<LineLook>& line) {
    GdkRGBA color = accentText;
    if (!isCurrent_) color.alpha *= static_cast<float>(line.value_or(LineLook{}).alpha);
    return color;
  };
  if (subtitle_) {
    drawLine(snapshot, subtitleLines_.get(), where.textStart, where.textEnd - where.textStart, where.subtitleTop,
             subtitleSlot_, lineColor(look_.subtitle));
  }
  if (detail_) {
    drawLine(snapshot, detailLines_.get(), where.textStart, where.textEnd - where.textStart, where.detailTop,
             detailSlot_, lineColor(look_.detail));
  }
  // A widget that overrides its snapshot has to draw its children itself; without these calls the
  // controls and the footer would take up room but stay invisible.
  for (Gtk::Widget* control : controls_) snapshot_child(*control, snapshotRef);
  if (footer_) snapshot_child(*footer_, snapshotRef);
}

void LongListRow::drawLead(GtkSnapshot* snapshot, const GdkRGBA& text) {
  const Gdk::Rectangle tile = logoArea();
  if (look_.lead != Lead::logo) {
    // Looked up once and kept over redraws; show() clears it when the name changes.
    if (!leadSymbol_ && !symbolName_.empty()) {
      leadSymbol_ = Gtk::IconTheme::get_for_display(get_display())
                        ->lookup_icon(symbolName_, look_.symbolSize, get_scale_factor(), get_direction(),
                                      Gtk::IconLookupFlags::FORCE_SYMBOLIC);
    }
    GdkRGBA color = text;
    color.alpha *= static_cast<float>(look_.symbolAlpha);
    if (look_.lead == Lead::badge) {
      // The theme's accent, else the application's.
      const GdkRGBA accent = namedColor(*this, "accent_color", namedColor(*this, "velmora_accent", accentBlue));
      // The ground is a faint wash of the same colour as the symbol: the accent at 0.12 of its
      // alpha, or the text colour at 0.10.
      GdkRGBA ground = accented_ ? accent : text;
      ground.alpha *= static_cast<float>(accented_ ? badgeGroundAlpha : neutralGroundAlpha);
      GskRoundedRect shape;
      const graphene_rect_t bounds =
          GRAPHENE_RECT_INIT(static_cast<float>(tile.get_x()), static_cast<float>(tile.get_y()),
                             static_cast<float>(tile.get_width()), static_cast<float>(tile.get_height()));
      gsk_rounded_rect_init_from_rect(&shape, &bounds, static_cast<float>(badgeRadius));
      gtk_snapshot_push_rounded_clip(snapshot, &shape);
      gtk_snapshot_append_color(snapshot, &ground, &bounds);
      // Ends the rounded clip before the symbol is drawn; each push needs its pop, or the snapshot
      // is left unbalanced.
      gtk_snapshot_pop(snapshot);
      // Replaces the colour set above, so the look's own symbol alpha has no effect on a badge.
      color = accented_ ? accent : text;
      if (!accented_) color.alpha *= static_cast<float>(neutralSymbolAlpha);
    }
    drawSymbol(snapshot, leadSymbol_, static_cast<float>(tile.get_x() + (tile.get_width() - look_.symbolSize) / 2),
               static_cast<float>(tile.get_y() + (tile.get_height() - look_.symbolSize) / 2), look_.symbolSize, color);
    return;
  }
  if (logo_) {
    // Fitted into the tile with its shape kept, never enlarged past it.
    const double width = logo_->get_intrinsic_width();
    const double height = logo_->get_intrinsic_height();
    // The smaller ratio makes both sides fit. A 64 by 48 texture in a 32 by 32 tile gets min(0.5,
    // 0.67) = 0.5 and is shown at 32 by 24, moved down by 4 to sit in the middle. A 16 by 16 one
    // gets 2 and fills the tile. The lower bound of 1 avoids a division by zero.
    const double scale = std::min(look_.leadWidth / std::max(width, 1.0), look_.leadHeight / std::max(height, 1.0));
    const double shownWidth = width * scale;
    const double shownHeight = height * scale;
    gtk_snapshot_save(snapshot);
    const graphene_point_t at =
        GRAPHENE_POINT_INIT(static_cast<float>(tile.get_x() + (look_.leadWidth - shownWidth) / 2),
                            static_cast<float>(tile.get_y() + (look_.leadHeight - shownHeight) / 2));
    gtk_snapshot_translate(snapshot, &at);
    gdk_paintable_snapshot(GDK_PAINTABLE(logo_->gobj()), snapshot, shownWidth, shownHeight);
    gtk_snapshot_restore(snapshot);
  } else {
    // Reached while a logo is loading, after a failed load and without an address, since all of
    // these leave `logo_` null.
    if (!symbol_) {
      symbol_ = Gtk::IconTheme::get_for_display(get_display())
                    ->lookup_icon(placeholderName_, symbolSize, get_scale_factor(), get_direction(),
                                  Gtk::IconLookupFlags::FORCE_SYMBOLIC);
    }
    GdkRGBA dim = text;
    dim.alpha *= symbolAlpha;
    if (placeholderColor_) dim = *placeholderColor_;
    drawSymbol(snapshot, symbol_, static_cast<float>(tile.get_x() + (look_.leadWidth - symbolSize) / 2),
               static_cast<float>(tile.get_y() + (look_.leadHeight - symbolSize) / 2), symbolSize, dim);
  }
}
