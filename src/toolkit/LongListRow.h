#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdkmm/rectangle.h>
#include <gdkmm/texture.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/iconpaintable.h>
#include <gtkmm/widget.h>
#include <pango/pango.h>
#include <sigc++/signal.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/Url.h"
#include "toolkit/LogoLoader.h"

// The row of a long list (a list view of up to a few hundred thousand
// entries, of which GTK keeps a couple of hundred rows): a logo, a title
// line and an optional second line, drawn by the row itself, with the
// controls a caller appends (a few small buttons) as its only children, at
// its trailing end. A row is one widget of one height whatever it shows, so
// binding it to another entry lays nothing out: it sets its texts (only
// those that changed) and the logo's load, and the next drawing lays out
// and ellipsizes the lines at the row's width. The row mirrors for a
// right-to-left desktop, and each line starts at the row's start edge
// whichever way its own text runs.
//
// Looks: the style classes a caller adds (background, border, hover and
// focus come from the style sheet as for any widget, and "current" is added
// while the row marks what plays); the title at 0.9 of the row's font,
// semibold (bold when current), the second line at 0.7125 of it in 70 % of
// the text colour; a current row's lines in the style sheet's colour
// `velmora_accent_text` with a speaker in `velmora_accent` before the title.
// The logo is 30 × 22, the symbol "tv" while there is none; loads go through
// the given LogoLoader under its rules, and showing another address drops
// the claim on the one before. A kind of row may set another Look: a symbol
// of the content's or a badge (the symbol on a rounded ground, neutral or
// in the accent colour) in place of the logo, other sizes, weights and
// families per line, and a third line.
//
// Input: a primary click off the appended controls, or Enter or Space while
// the row has the focus, emits signalActivate; a secondary click or a long
// touch emits signalContextMenu with the point in the row. Tooltips are
// asked for when they show: the title over the title, the second line over
// it, the action text elsewhere. The action text names the row for screen
// readers, which announce it as a button. Main loop only.
class LongListRow : public Gtk::Widget {
public:
  // What a row shows, as plain text that is never markup nor a mnemonic, cut
  // by the caller to what may be shown.
  struct Content {
    std::string title;
    // Absent: the title line stands alone.
    std::optional<std::string> subtitle;
    std::optional<Url> logo;
    // What activating the row does ("Play …").
    std::string action;
    bool isCurrent = false;
    // Absent: no third line.
    std::optional<std::string> detail = std::nullopt;
    // The symbol's name for a row that leads with a symbol or a badge.
    std::string symbol = {};
    // A badge in the accent colour rather than neutral.
    bool accented = false;
  };

  // How one line is set, against the row's font and text colour.
  struct LineLook {
    double scale = 1.0;
    // Absent: the row's own weight.
    std::optional<PangoWeight> weight = std::nullopt;
    bool monospace = false;
    double alpha = 1.0;
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_END;
  };
  enum class Lead { logo, symbol, badge };
  // How a kind of row looks, fixed when it is made. Room is kept for every
  // line the look has, so all rows of a kind have one height.
  struct Look {
    int lineSpacing = 1;
    LineLook title{0.9, PANGO_WEIGHT_SEMIBOLD};
    std::optional<LineLook> subtitle = LineLook{0.7125, std::nullopt, false, 0.7};
    std::optional<LineLook> detail = std::nullopt;
    Lead lead = Lead::logo;
    int leadWidth = 30;
    // Between the lead and the lines.
    int leadGap = 8;
    int leadHeight = 22;
    // A symbol's or a badge's symbol's size.
    int symbolSize = 16;
    double symbolAlpha = 1.0;
    int leastHeight = 44;
  };

  static constexpr int logoWidth = 30;
  static constexpr int logoHeight = 22;
  // The least height of a row; larger text makes every row taller alike.
  static constexpr int leastHeight = 44;

  // `lineSpacing` px lie between the two lines.
  LongListRow(LogoLoader& loader, int lineSpacing);
  LongListRow(LogoLoader& loader, const Look& look);
  ~LongListRow() override;
  LongListRow(const LongListRow&) = delete;
  LongListRow& operator=(const LongListRow&) = delete;

  void show(const Content& content);
  // Sets `footer` (made with Gtk::make_managed) under the lines, across
  // their width, for a list whose rows say more than two lines: one widget
  // of one height, held and freed by the row like its controls. Once, before
  // the row is shown.
  void setFooter(Gtk::Widget* footer);
  // The symbol drawn while there is no logo, "tv" until set, in `color`
  // (else the text's colour, dimmed).
  void setPlaceholderSymbol(std::string iconName, std::optional<GdkRGBA> color = std::nullopt);
  // Draws the second line in the desktop's monospace font (for addresses).
  void setMonospaceSubtitle(bool monospace);
  // Empties a row put aside and drops its logo's load.
  void showNothing();
  void setCurrent(bool isCurrent);

  // Adds `control` (made with Gtk::make_managed) at the trailing end, after
  // those appended before; the row holds it as a child and frees it when
  // the row goes.
  template <typename Control>
  Control& appendControl(Control* control) {
    adoptControl(*control);
    return *control;
  }

  sigc::signal<void()>& signalActivate() { return activate_; }
  sigc::signal<void(double x, double y)>& signalContextMenu() { return contextMenu_; }

  const std::string& title() const { return title_; }
  const std::optional<std::string>& subtitle() const { return subtitle_; }
  const std::string& action() const { return action_; }
  const std::optional<std::string>& detail() const { return detail_; }
  const std::string& symbol() const { return symbolName_; }
  bool isAccented() const { return accented_; }
  bool isCurrent() const { return isCurrent_; }
  bool showsLogo() const { return static_cast<bool>(logo_); }
  // Where the logo tile (or the look's symbol or badge) sits, in the row's
  // coordinates.
  Gdk::Rectangle logoArea() const;
  // The tooltip the row gives at a point of its own, or none.
  std::optional<std::string> tooltipAt(double x, double y) const;
  // The lines as laid out for drawing: the second is null while absent.
  PangoLayout* titleLayout() const { return titleLines_.get(); }
  PangoLayout* subtitleLayout() const { return subtitle_ ? subtitleLines_.get() : nullptr; }
  PangoLayout* detailLayout() const { return detail_ ? detailLines_.get() : nullptr; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  // Where the parts sit for the current size and texts, start-to-end as in
  // a left-to-right row; mirrored when drawn in a right-to-left one.
  struct Geometry {
    int textStart = 0;
    int textEnd = 0;
    int titleTop = 0;
    int subtitleTop = 0;
    int footerTop = 0;
    int detailTop = 0;
  };

  void adoptControl(Gtk::Widget& control);
  void dropControls();
  void refreshFonts() const;
  void applyTitleFont() const;
  void setLogo(const std::optional<Url>& address);
  Geometry geometry() const;
  int textWidth(PangoLayout* layout) const;
  // The left edge of a part of `width` at `start` in a left-to-right row.
  int mirrored(int start, int width) const;
  void activateIfOwnPoint(double x, double y);
  void drawLead(GtkSnapshot* snapshot, const GdkRGBA& text);
  void drawLine(GtkSnapshot* snapshot, PangoLayout* layout, int start, int width, int top, int slot,
                const GdkRGBA& color) const;

  LogoLoader& loader_;
  const Look look_;
  std::string title_;
  std::optional<std::string> subtitle_;
  std::optional<std::string> detail_;
  std::string action_;
  bool isCurrent_ = false;
  std::string symbolName_;
  bool accented_ = false;
  std::optional<Url> logoAddress_;
  Glib::RefPtr<Gdk::Texture> logo_;
  LogoLoader::Ticket ticket_;
  std::vector<Gtk::Widget*> controls_;
  GObjectPtr<PangoLayout> titleLines_;
  GObjectPtr<PangoLayout> subtitleLines_;
  GObjectPtr<PangoLayout> detailLines_;
  Gtk::Widget* footer_ = nullptr;
  int footerHeight_ = 0;
  bool monospaceSubtitle_ = false;
  // The fonts follow the widget's Pango context, which changes with the
  // style and the desktop's text scaling: they are derived again when its
  // serial moves.
  mutable guint fontSerial_ = 0;
  using FontPtr = std::unique_ptr<PangoFontDescription, GLibFree<pango_font_description_free>>;
  mutable FontPtr titleFont_;
  mutable FontPtr currentTitleFont_;
  mutable FontPtr subtitleFont_;
  mutable FontPtr detailFont_;
  mutable int titleSlot_ = 0;
  mutable int subtitleSlot_ = 0;
  mutable int detailSlot_ = 0;
  int textEnd_ = 0;
  Glib::RefPtr<Gtk::IconPaintable> symbol_;
  Glib::RefPtr<Gtk::IconPaintable> speaker_;
  // The content's symbol, looked up when first drawn after a change.
  Glib::RefPtr<Gtk::IconPaintable> leadSymbol_;
  // What a logo row draws while it has no logo.
  std::string placeholderName_ = "tv-symbolic";
  std::optional<GdkRGBA> placeholderColor_;
  sigc::signal<void()> activate_;
  sigc::signal<void(double x, double y)> contextMenu_;
};
