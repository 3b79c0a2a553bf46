/*
 * Puts a real `LongListRow` in a window and checks it from outside: through its text layouts,
 * through the render nodes it draws, and through simulated clicks and keys. `draw` waits for a
 * painted frame and flattens the row's node tree into text boxes, colours and a texture count, all
 * in the row's coordinates, which tests compare with widget bounds or use as pointer positions.
 * Size and drawing settle over turns of the main loop, so tests wait for a condition before they
 * measure. Logo jobs run when a test turns the manual scheduler.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "toolkit/LongListRow.h"

namespace {

// A row as a list holds one: with one control at its end, in a window of
// the list's width.
class LongListRowTest : public ::testing::Test {
protected:
  LongListRowTest() {
    button.set_icon_name("document-save-symbolic");
    button.signal_clicked().connect([this] { ++controlClicks; });
    row.signalActivate().connect([this] { ++activations; });
    window.set_child(row);
    window.set_default_size(300, 60);
    window.present();
    // A row without an allocation has no width to lay text out in and no place to click, so tests
    // start once it is mapped and sized.
    EXPECT_TRUE(runMainLoopUntil([&] { return row.get_mapped() && row.get_width() > 0; }));
  }
  ~LongListRowTest() override { window.destroy(); }

  // What the row's window drew for it in its next frame.
  struct Drawn {
    // `texts` and `textColors` are filled together, so an index means the same run in both. A line
    // may give more than one run, for example when its ellipsis is drawn apart.
    std::vector<graphene_rect_t> texts;
    std::vector<GdkRGBA> textColors;
    std::size_t textures = 0;
  };
  // Forces a frame and waits for it, so that pending layout is done before anything is measured.
  // The picture itself is then taken through a paintable of the row, which gives nodes that can be
  // read instead of pixels.
  Drawn draw() {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(row.gobj()));
    bool painted = false;
    // The swapped form passes `&painted` as the first argument, which is why the lambda takes just
    // a `bool*`; the plus turns it into the function pointer the cast needs. The handler goes in
    // before the redraw is queued, and must come off again because `painted` is a local.
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    row.queue_draw();
    EXPECT_TRUE(runMainLoopUntil([&] { return painted; }));
    g_signal_handler_disconnect(clock, handler);
    auto snapshot = Gtk::Snapshot::create();
    Gtk::WidgetPaintable::create(row)->snapshot(snapshot, row.get_width(), row.get_height());
    // The snapshot hands over its reference to the node, so it is released here. An empty drawing
    // gives null, which `collect` accepts.
    const std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>> node(
        gtk_snapshot_to_node(snapshot->gobj()));
    Drawn drawn;
    collect(node.get(), 0, 0, drawn);
    return drawn;
  }

  // Walks the tree in drawing order and carries the sum of the translations passed on the way. A
  // text at (2, 3) under moves of (50, 4) and (8, 0) is recorded at (60, 7). Clips are passed
  // through without cutting the box, so text that is clipped away still counts with its full
  // bounds. Other kinds of node are not entered, so text below them goes unseen.
  static void collect(GskRenderNode* node, float dx, float dy, Drawn& drawn) {
    if (!node) return;
    switch (gsk_render_node_get_node_type(node)) {
      case GSK_CONTAINER_NODE:
        for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
          collect(gsk_container_node_get_child(node, i), dx, dy, drawn);
        break;
      case GSK_TRANSFORM_NODE: {
        float x = 0, y = 0;
        gsk_transform_to_translate(gsk_transform_node_get_transform(node), &x, &y);
        collect(gsk_transform_node_get_child(node), dx + x, dy + y, drawn);
        break;
      }
      case GSK_CLIP_NODE: collect(gsk_clip_node_get_child(node), dx, dy, drawn); break;
      case GSK_DEBUG_NODE: collect(gsk_debug_node_get_child(node), dx, dy, drawn); break;
      case GSK_TEXT_NODE: {
        graphene_rect_t bounds;
        gsk_render_node_get_bounds(node, &bounds);
        bounds.origin.x += dx;
        bounds.origin.y += dy;
        drawn.texts.push_back(bounds);
        drawn.textColors.push_back(*gsk_text_node_get_color(node));
        break;
      }
      case GSK_TEXTURE_NODE: ++drawn.textures; break;
      default: break;
    }
  }

  // Pango changes this number when a layout is altered, so an equal number means that the line was
  // not set again.
  static guint serial(PangoLayout* layout) { return pango_layout_get_serial(layout); }

  // Members are built in this order and destroyed in reverse: the application exists before the
  // first widget, and the scheduler and loader outlive the row that uses them.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ManualScheduler scheduler;
  LogoLoader loader{{.scheduler = scheduler}};
  LongListRow row{loader, 1};
  // The row hands back a reference to the control it took in; the managed button belongs to the
  // row and must not be deleted here.
  Gtk::Button& button = row.appendControl(Gtk::make_managed<Gtk::Button>());
  Gtk::Window window;
  int activations = 0;
  int controlClicks = 0;
};


TEST_F(LongListRowTest, ShowsPlainTextLaysOutOnlyWhatChangedAndKeepsOneHeight) {
  TemporaryDirectory directory;
  const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 60, 44));
  gdk_pixbuf_fill(pixbuf.get(), 0xcc3333ff);
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf.get(), (directory / "logo.png").c_str(), "png", nullptr, nullptr));
  const Url logo = *Url::fromFilePath((directory / "logo.png").string());

  // Tags and an entity stand in the title on purpose. Parsed as markup they would vanish from the
  // text or leave attributes behind, and the checks below look for both.
  const LongListRow::Content first{"<b>Sport_HD</b> &amp;", "Germany  \u00B7  Sport_HD", logo, "Play it", false};
  row.show(first);
  scheduler.runPending();
  EXPECT_STREQ(pango_layout_get_text(row.titleLayout()), "<b>Sport_HD</b> &amp;") << "never markup";
  EXPECT_EQ(pango_layout_get_attributes(row.titleLayout()), nullptr);
  EXPECT_STREQ(pango_layout_get_text(row.subtitleLayout()), "Germany  \u00B7  Sport_HD");
  EXPECT_TRUE(row.showsLogo());
  Drawn drawn = draw();
  EXPECT_EQ(drawn.texts.size(), 2u);
  EXPECT_EQ(drawn.textures, 1u);
  // Taken with two lines and a logo, and compared further down with a row that has neither.
  const int height = row.get_height();

  // The same content again sets nothing: no line is laid out anew, the
  // logo stays without another load.
  const guint title = serial(row.titleLayout());
  const guint subtitle = serial(row.subtitleLayout());
  row.show(first);
  EXPECT_EQ(serial(row.titleLayout()), title);
  EXPECT_EQ(serial(row.subtitleLayout()), subtitle);
  EXPECT_TRUE(row.showsLogo());

  // A long title ellipsizes at the row's width, before the control; without
  // a second line and a logo the row keeps its height.
  std::string longTitle;
  while (longTitle.size() < 2000) longTitle += "Channel ";
  // The title is 250 times an eight-letter piece, 2000 characters, far more than a 300-pixel row
  // can show.
  row.show({longTitle, std::nullopt, std::nullopt, "Play long", false});
  EXPECT_NE(serial(row.titleLayout()), title);
  EXPECT_EQ(row.subtitleLayout(), nullptr);
  EXPECT_FALSE(row.showsLogo());
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_height() > 0; }));
  drawn = draw();
  ASSERT_FALSE(drawn.texts.empty());
  EXPECT_EQ(drawn.textures, 0u) << "the symbol stands for a missing logo";
  EXPECT_TRUE(pango_layout_is_ellipsized(row.titleLayout()));
  graphene_rect_t control;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), GTK_WIDGET(row.gobj()), &control));
  // The text and its ellipsis, which may be runs of their own.
  for (const graphene_rect_t& text : drawn.texts) EXPECT_LE(text.origin.x + text.size.width, control.origin.x);
  EXPECT_EQ(row.get_height(), height);
  int minimum = 0, natural = 0, ignored = 0;
  // Asks for the width without a height constraint; the baselines are of no interest. If the row
  // asked for its title's natural width, one long name would widen the whole list.
  row.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  EXPECT_LT(natural, 120) << "a title asks for no width";

  // Its only child is the control.
  EXPECT_EQ(row.get_first_child(), &button);
  EXPECT_EQ(button.get_next_sibling(), nullptr);
}

TEST_F(LongListRowTest, ClicksKeysMenusAndTooltipsGoWhereThePointerIs) {
  row.show({"Title", "Second line", std::nullopt, "Play Title", false});
  draw();
  clickRow(row);
  EXPECT_EQ(activations, 1);
  EXPECT_TRUE(pressKeyOnRow(row, GDK_KEY_Return));
  EXPECT_TRUE(pressKeyOnRow(row, GDK_KEY_space));
  EXPECT_FALSE(pressKeyOnRow(row, GDK_KEY_a));
  // One click, Return and space make three; the letter is reported as unhandled and adds nothing.
  EXPECT_EQ(activations, 3);

  // A click on the control is the control's alone.
  graphene_rect_t control;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), GTK_WIDGET(row.gobj()), &control));
  const double controlX = control.origin.x + control.size.width / 2;
  const double controlY = control.origin.y + control.size.height / 2;
  clickRow(row, controlX, controlY);
  // The count must not move: the row has to leave a press inside the control's bounds alone.
  EXPECT_EQ(activations, 3);

  std::vector<std::pair<double, double>> menus;
  row.signalContextMenu().connect([&](double x, double y) { menus.emplace_back(x, y); });
  secondaryClickRow(row, 12, 14);
  // The menu position comes in the row's own coordinates, exactly where the click was.
  EXPECT_EQ(menus, (std::vector<std::pair<double, double>>{{12, 14}}));

  // The title over the title, the second line over it, the action elsewhere.
  const Drawn drawn = draw();
  ASSERT_EQ(drawn.texts.size(), 2u);
  // Two pixels in from the left edge and half way down is inside the glyph box even for a short
  // text.
  const auto middle = [](const graphene_rect_t& box) {
    return std::pair<double, double>{box.origin.x + 2, box.origin.y + box.size.height / 2};
  };
  const auto [titleX, titleY] = middle(drawn.texts[0]);
  const auto [lineX, lineY] = middle(drawn.texts[1]);
  EXPECT_EQ(row.tooltipAt(titleX, titleY), std::optional<std::string>("Title"));
  EXPECT_EQ(row.tooltipAt(lineX, lineY), std::optional<std::string>("Second line"));
  EXPECT_EQ(row.tooltipAt(5, row.get_height() / 2.0), std::optional<std::string>("Play Title"));
  // This point is at the title's height but beyond its last letter, so the tooltip has to go by
  // the drawn extent and not by the line's full width.
  EXPECT_EQ(row.tooltipAt(row.get_width() - 60.0, titleY), std::optional<std::string>("Play Title"))
      << "past the end of a short title";

  row.showNothing();
  clickRow(row);
  EXPECT_EQ(activations, 4) << "the row reports; its owner knows it is put aside";
  // With nothing shown there is no action text to fall back on, so even a point away from the
  // lines gives no tooltip.
  EXPECT_EQ(row.tooltipAt(5, 5), std::nullopt);
}

TEST_F(LongListRowTest, MirrorsForRightToLeftAndStartsEachLineAtTheStartEdge) {
  // Pure red makes the accent colour easy to recognise in the drawn nodes. The provider applies to
  // the whole display, so it is removed at the end or later tests would draw with it.
  const auto provider = Gtk::CssProvider::create();
  provider->load_from_data("@define-color velmora_accent_text #ff0000;");
  Gtk::StyleContext::add_provider_for_display(row.get_display(), provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  // An Arabic title in a left-to-right row starts after the logo, as a
  // Latin one does; the current row's lines take the accent colour.
  row.show({"\u0642\u0646\u0627\u0629", "Latin", std::nullopt, "Play", true});
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_width() > 0; }));
  Drawn drawn = draw();
  ASSERT_EQ(drawn.texts.size(), 2u);
  // The second line's start serves as the measure for the mirrored row below.
  const float latinStart = drawn.texts[1].origin.x;
  EXPECT_LT(latinStart, 60);
  // The current row has a speaker before its title, so the title may start up to 20 pixels later
  // than the 60 allowed for the second line. Aligned by its own direction, the Arabic text would
  // sit at the far right instead.
  EXPECT_LT(drawn.texts[0].origin.x, 60 + 20) << "after the speaker, at the start edge";
  EXPECT_FLOAT_EQ(drawn.textColors[0].red, 1.0F);
  EXPECT_FLOAT_EQ(drawn.textColors[0].green, 0.0F);

  row.set_direction(Gtk::TextDirection::RTL);
  // The new direction takes effect at a later layout. The control's arrival in the left half is
  // the sign that the mirrored layout is in place.
  ASSERT_TRUE(runMainLoopUntil([&] {
    graphene_rect_t bounds;
    return gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), GTK_WIDGET(row.gobj()), &bounds) &&
           bounds.origin.x < row.get_width() / 2.0;
  }));
  drawn = draw();
  ASSERT_EQ(drawn.texts.size(), 2u);
  EXPECT_EQ(row.logoArea().get_x(), row.get_width() - LongListRow::logoWidth);
  // Distance from the row's right edge to the end of the text. In a row 300 wide, a line at 210
  // that is 40 wide leaves 300 - 210 - 40 = 50, which is to match the left-hand start from before.
  const float end = static_cast<float>(row.get_width()) - drawn.texts[1].origin.x - drawn.texts[1].size.width;
  EXPECT_NEAR(end, latinStart, 2) << "a Latin line ends at the start edge of a right-to-left row";
  Gtk::StyleContext::remove_provider_for_display(row.get_display(), provider);
}

TEST_F(LongListRowTest, AFooterSitsUnderTheLinesAcrossTheirWidthAndTakesItsOwnClicks) {
  row.show({"Title", "https://cdn.example/live.m3u8", std::nullopt, "Play", false});
  ASSERT_TRUE(runMainLoopUntil([&] { return row.get_height() > 0; }));
  // The height without a footer; the wait below uses it to tell when the row has grown.
  const int plainHeight = row.get_height();
  auto* footer = Gtk::make_managed<Gtk::Button>("Footer");
  row.setFooter(footer);
  row.setMonospaceSubtitle(true);
  graphene_rect_t footerBounds;
  graphene_rect_t buttonBounds;
  // The footer needs a size and the row a new height before the bounds mean anything, as both come
  // with a later layout.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return gtk_widget_compute_bounds(GTK_WIDGET(footer->gobj()), GTK_WIDGET(row.gobj()), &footerBounds) &&
           footerBounds.size.height > 0 && row.get_height() > plainHeight;
  }));
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(button.gobj()), GTK_WIDGET(row.gobj()), &buttonBounds));
  const Drawn drawn = draw();
  // The footer's label can add runs of its own, so two is the least; the row's lines come first,
  // which makes index 1 the second line.
  ASSERT_GE(drawn.texts.size(), 2u);
  const graphene_rect_t subtitle = drawn.texts[1];
  // The one pixel of slack allows for rounding between text bounds and widget positions.
  EXPECT_GE(footerBounds.origin.y, subtitle.origin.y + subtitle.size.height - 1) << "under the second line";
  // The footer starts where the text column does, eight pixels after the logo, and not at the
  // row's edge.
  EXPECT_NEAR(footerBounds.origin.x, LongListRow::logoWidth + 8, 1);
  EXPECT_LE(footerBounds.origin.x + footerBounds.size.width, buttonBounds.origin.x);
  const PangoFontDescription* font = pango_layout_get_font_description(row.subtitleLayout());
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(pango_font_description_get_family(font), "monospace");

  clickRow(row, footerBounds.origin.x + 2, footerBounds.origin.y + footerBounds.size.height / 2);
  // Lets anything still queued by the click run first, so that an activation arriving late would
  // be counted too.
  drainMainLoop();
  EXPECT_EQ(activations, 0) << "the footer's click is the footer's";
}

}  // namespace
