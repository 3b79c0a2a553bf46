/*
 * Checks that the main window's texts contrast with their background and grow with the desktop's
 * text scaling. For contrast, a widget is recorded as a tree of render nodes; collectInk takes the
 * place and colour of the text from that tree, withoutText builds a copy lacking the glyphs, and a
 * picture of the copy gives the colour behind each run. For scaling, the heights of the laid-out
 * lines are collected per widget before and after the font resolution is raised, then compared.
 * Both tests rely on the fixture's constructor having loaded the channel list, and they wait for
 * layouts and transitions before measuring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <graphene.h>
#include <gsk/gsk.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include "platform/GLibPtr.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/LongListRowInput.h"
#include "support/gtk/MainWindowRig.h"
#include "support/gtk/WidgetScreenshot.h"
#include "toolkit/LongListRow.h"
#include "window/MainWindow.h"
#include "window/channels/IPTVChannelRow.h"

using namespace std::chrono_literals;

namespace {

// Emits the signal directly, so the button needs neither a pointer nor a place on screen.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }
void click(SymbolButton& button) { clickSymbolButton(button); }

// A long-list row, which draws its lines itself, or null.
LongListRow* asRow(GtkWidget* widget) {
  // The lookup gives null for a widget that has no C++ wrapper, and dynamic_cast passes that null
  // on, so plain GTK widgets are simply no rows.
  return dynamic_cast<LongListRow*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
}

// The widgets that draw text under `root`, on screen now: labels with text,
// long-list rows with a title, and the text of fields.
std::vector<GtkWidget*> shownTextWidgets(GtkWidget* root) {
  // Walks the tree with a stack of its own. A widget is recorded before its descendants are
  // visited, an order that expectReadable relies on when two boxes have the same area.
  std::vector<GtkWidget*> found;
  std::vector<GtkWidget*> pending{root};
  while (!pending.empty()) {
    GtkWidget* widget = pending.back();
    pending.pop_back();
    // Skipping here drops the whole subtree, so the texts of hidden sidebar sections are not
    // collected.
    if (!gtk_widget_is_drawable(widget)) continue;
    const bool labelWithText = GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)) != '\0';
    const LongListRow* row = asRow(widget);
    if (labelWithText || GTK_IS_TEXT(widget) || (row && !row->title().empty())) found.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      pending.push_back(child);
  }
  return found;
}

std::string describe(GtkWidget* widget) {
  if (const LongListRow* row = asRow(widget)) return "row '" + row->title() + "'";
  if (GTK_IS_LABEL(widget)) return std::string("label '") + gtk_label_get_text(GTK_LABEL(widget)) + "'";
  // Anything that is neither row nor label is taken for a GtkText, so pass only widgets that
  // shownTextWidgets returned.
  return std::string("field text '") + gtk_editable_get_text(GTK_EDITABLE(widget)) + "'";
}

// The height of a text as laid out in its current font, whatever the least
// size its box is given.
int lineHeight(PangoLayout* layout) {
  int height = 0;
  pango_layout_get_pixel_size(layout, nullptr, &height);
  return height;
}
int lineHeight(GtkWidget* label) { return lineHeight(gtk_label_get_layout(GTK_LABEL(label))); }

// The lines of a label or of a row, each named.
std::vector<std::pair<std::string, PangoLayout*>> shownLines(GtkWidget* text) {
  // A row gives one or two lines, a label one, and a field none, so fields take part in the
  // contrast check but not in the height comparison.
  if (const LongListRow* row = asRow(text)) {
    std::vector<std::pair<std::string, PangoLayout*>> lines{{"title of " + describe(text), row->titleLayout()}};
    if (row->subtitleLayout()) lines.emplace_back("second line of " + describe(text), row->subtitleLayout());
    return lines;
  }
  if (GTK_IS_LABEL(text)) return {{describe(text), gtk_label_get_layout(GTK_LABEL(text))}};
  return {};
}

// `node` with its runs of glyphs left out: what lies behind the text.
using NodePtr = std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>>;
// Rebuilds the tree from the leaves up, as render nodes cannot be changed. The caller owns the
// result; null means that nothing is left to draw, and a parent then leaves that child out.
NodePtr withoutText(GskRenderNode* node) {
  if (!node) return nullptr;
  const auto without = [](GskRenderNode* child) { return withoutText(child); };
  switch (gsk_render_node_get_node_type(node)) {
    case GSK_TEXT_NODE: return nullptr;
    case GSK_CONTAINER_NODE: {
      // `kept` owns the rebuilt children until the new container has taken its own references;
      // `children` holds bare pointers for the C call and must not outlive it.
      std::vector<NodePtr> kept;
      for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
        if (NodePtr child = without(gsk_container_node_get_child(node, i))) kept.push_back(std::move(child));
      std::vector<GskRenderNode*> children;
      for (const NodePtr& child : kept) children.push_back(child.get());
      return NodePtr(gsk_container_node_new(children.data(), static_cast<guint>(children.size())));
    }
    default: break;
  }
  // A node of one child keeps its kind around what is left of the child.
  const auto wrap = [&](GskRenderNode* child, auto make) -> NodePtr {
    // The wrapping node takes its own reference to the child, so `kept` may release its one on
    // return. With nothing left inside, the wrapper is dropped too.
    NodePtr kept = without(child);
    return kept ? NodePtr(make(kept.get())) : nullptr;
  };
  switch (gsk_render_node_get_node_type(node)) {
    case GSK_TRANSFORM_NODE:
      return wrap(gsk_transform_node_get_child(node), [&](GskRenderNode* child) {
        return gsk_transform_node_new(child, gsk_transform_node_get_transform(node));
      });
    case GSK_OPACITY_NODE:
      return wrap(gsk_opacity_node_get_child(node), [&](GskRenderNode* child) {
        return gsk_opacity_node_new(child, gsk_opacity_node_get_opacity(node));
      });
    case GSK_CLIP_NODE:
      return wrap(gsk_clip_node_get_child(node),
                  [&](GskRenderNode* child) { return gsk_clip_node_new(child, gsk_clip_node_get_clip(node)); });
    case GSK_ROUNDED_CLIP_NODE:
      return wrap(gsk_rounded_clip_node_get_child(node), [&](GskRenderNode* child) {
        return gsk_rounded_clip_node_new(child, gsk_rounded_clip_node_get_clip(node));
      });
    case GSK_DEBUG_NODE:
      return wrap(gsk_debug_node_get_child(node), [&](GskRenderNode* child) {
        // The debug node takes ownership of its message and frees it, so it needs a copy rather
        // than the string of the old node.
        return gsk_debug_node_new(child, g_strdup(gsk_debug_node_get_message(node)));
      });
    case GSK_COLOR_MATRIX_NODE:
      return wrap(gsk_color_matrix_node_get_child(node), [&](GskRenderNode* child) {
        return gsk_color_matrix_node_new(child, gsk_color_matrix_node_get_color_matrix(node),
                                         gsk_color_matrix_node_get_color_offset(node));
      });
    // The node is reused as it is, with an added reference because the returned NodePtr will
    // release one.
    default: return NodePtr(gsk_render_node_ref(node));
  }
}

// --- Contrast, after the formula of the Web Content Accessibility Guidelines.

struct Rgb {
  double red;
  double green;
  double blue;
};

// Undoes the sRGB curve before weighting, because luminance adds up only in linear light. A
// channel of 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214. Channels are expected between 0
// and 1, not 0 and 255.
double relativeLuminance(const Rgb& color) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// The order of the arguments does not matter. White and black give 1.05 / 0.05 = 21, the highest
// value, and two equal colours give 1.
double contrastRatio(const Rgb& a, const Rgb& b) {
  const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
  const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// A run of glyphs as the renderer draws it: where, and in which colour
// after every opacity above it.
struct Ink {
  // In the coordinates of the tree's root, with the transforms above the run already applied.
  graphene_rect_t bounds;
  GdkRGBA color;
};

// Carries the transform and the opacity down the tree and adds one Ink for each text node it
// reaches. A null transform stands for identity, which is how the first call starts.
void collectInk(GskRenderNode* node, const GskTransform* transform, float opacity, std::vector<Ink>& inks) {
  if (!node) return;
  const auto descend = [&](GskRenderNode* child, float childOpacity) {
    collectInk(child, transform, childOpacity, inks);
  };
  switch (gsk_render_node_get_node_type(node)) {
    case GSK_CONTAINER_NODE:
      for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i)
        descend(gsk_container_node_get_child(node, i), opacity);
      break;
    case GSK_TRANSFORM_NODE: {
      // gsk_transform_transform consumes its first argument, while the caller's transform is still
      // needed for the siblings, so it gets a reference of its own. The child's transform is
      // applied inside the one gathered so far, and the combined one is released after the
      // descent.
      GskTransform* combined =
          gsk_transform_transform(gsk_transform_ref(const_cast<GskTransform*>(transform)),
                                  gsk_transform_node_get_transform(node));
      collectInk(gsk_transform_node_get_child(node), combined, opacity, inks);
      gsk_transform_unref(combined);
      break;
    }
    case GSK_OPACITY_NODE:
      // Nested opacities multiply: 0.5 within 0.5 leaves the glyphs at 0.25.
      descend(gsk_opacity_node_get_child(node), opacity * gsk_opacity_node_get_opacity(node));
      break;
    case GSK_CROSS_FADE_NODE: {
      // At a progress of 0.25 the start child counts with 0.75 and the end child with 0.25, so
      // texts on both sides of a running fade are collected.
      const float progress = gsk_cross_fade_node_get_progress(node);
      descend(gsk_cross_fade_node_get_start_child(node), opacity * (1 - progress));
      descend(gsk_cross_fade_node_get_end_child(node), opacity * progress);
      break;
    }
    case GSK_CLIP_NODE: descend(gsk_clip_node_get_child(node), opacity); break;
    case GSK_ROUNDED_CLIP_NODE: descend(gsk_rounded_clip_node_get_child(node), opacity); break;
    case GSK_SHADOW_NODE: descend(gsk_shadow_node_get_child(node), opacity); break;
    case GSK_COLOR_MATRIX_NODE: descend(gsk_color_matrix_node_get_child(node), opacity); break;
    case GSK_DEBUG_NODE: descend(gsk_debug_node_get_child(node), opacity); break;
    case GSK_BLEND_NODE:
      descend(gsk_blend_node_get_bottom_child(node), opacity);
      descend(gsk_blend_node_get_top_child(node), opacity);
      break;
    case GSK_TEXT_NODE: {
      graphene_rect_t local;
      gsk_render_node_get_bounds(node, &local);
      Ink ink{};
      // Under a rotation this is the upright box around the turned run, not its exact outline.
      gsk_transform_transform_bounds(const_cast<GskTransform*>(transform), &local, &ink.bounds);
      ink.color = *gsk_text_node_get_color(node);
      // The colour's own alpha is kept as a factor, since dimmed text may be dimmed by its colour
      // as well as by a node above it.
      ink.color.alpha *= opacity;
      inks.push_back(ink);
      break;
    }
    default: break;
  }
}

// The colour under a run of glyphs: each channel's median over its box.
Rgb groundUnder(const WidgetScreenshot& ground, const graphene_rect_t& box) {
  // The median ignores a minority of differing pixels, such as a border crossing the box, where a
  // mean would blend them in.
  std::vector<int> channels[3];
  // The box is widened to whole pixels and cut to the picture. A run from x = 10.4 with a width of
  // 20.3 ends at 30.7 and covers columns 10 to 30.
  const int left = std::max(0, static_cast<int>(box.origin.x));
  const int top = std::max(0, static_cast<int>(box.origin.y));
  const int right = std::min(ground.width(), static_cast<int>(std::ceil(box.origin.x + box.size.width)));
  const int bottom = std::min(ground.height(), static_cast<int>(std::ceil(box.origin.y + box.size.height)));
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const WidgetScreenshot::Color color = ground.colorAt(x, y);
      channels[0].push_back(color.red);
      channels[1].push_back(color.green);
      channels[2].push_back(color.blue);
    }
  }
  double median[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // A box wholly outside the picture yields no pixels; its channels stay 0 and the ground counts
    // as black.
    if (channels[i].empty()) continue;
    // Only the middle element has to be in its sorted place. With an even count this takes the
    // upper of the two middle values, the third smallest of four.
    std::nth_element(channels[i].begin(), channels[i].begin() + channels[i].size() / 2, channels[i].end());
    median[i] = channels[i][channels[i].size() / 2] / 255.0;
  }
  return {median[0], median[1], median[2]};
}

// A widget's picture is the one its window drew last: waits for a new one.
void waitForDrawing(Gtk::Widget& widget) {
  // The widget has to be realized by now, as it has no frame clock before that. A failed ASSERT
  // leaves just this helper, not the calling test.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  ASSERT_NE(clock, nullptr);
  bool drawn = false;
  // The swapped connection hands &drawn to the callback as its first argument. That is a local
  // variable, so the handler must be disconnected before returning; the wait below is an EXPECT so
  // that a timeout still gets there.
  const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }),
                                                  &drawn);
  widget.queue_draw();
  EXPECT_TRUE(runMainLoopUntil([&] { return drawn; }));
  g_signal_handler_disconnect(clock, handler);
}

// Every text drawn inside `root` against what is drawn behind it: the
// glyphs' colours from the renderer's own drawing, the ground from a
// rendering with the text left out.
void expectReadable(Gtk::Widget& root, const std::string& view) {
  const int width = root.get_width();
  const int height = root.get_height();
  ASSERT_GT(width, 0) << view;
  waitForDrawing(root);
  auto snapshot = Gtk::Snapshot::create();
  // The snapshot is taken at the widget's own size, so one unit in the node tree is one unit in
  // compute_bounds and the boxes of both can be compared.
  Gtk::WidgetPaintable::create(root)->snapshot(snapshot, width, height);
  const std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>> node(gtk_snapshot_to_node(snapshot->gobj()));
  std::vector<Ink> inks;
  collectInk(node.get(), nullptr, 1.0F, inks);

  const std::vector<GtkWidget*> texts = shownTextWidgets(root.gobj());
  const NodePtr behindText = withoutText(node.get());
  // Renders the copy without glyphs; otherwise the pixels sampled under a run would include the
  // text's own colour.
  const WidgetScreenshot ground(root, behindText.get());

  // Without this check a view that drew no text at all would pass, as the loop would have nothing
  // to compare.
  ASSERT_FALSE(inks.empty()) << view;
  // Above the highest possible ratio of 21, so the first run replaces it.
  double lowest = 100;
  std::string lowestText;
  for (const Ink& ink : inks) {
    // Named after the smallest text widget that holds the run's middle.
    std::string name = "text";
    float smallest = INFINITY;
    const graphene_point_t middle =
        GRAPHENE_POINT_INIT(ink.bounds.origin.x + ink.bounds.size.width / 2, ink.bounds.origin.y + ink.bounds.size.height / 2);
    for (GtkWidget* text : texts) {
      graphene_rect_t bounds;
      if (!gtk_widget_compute_bounds(text, root.gobj(), &bounds) || !graphene_rect_contains_point(&bounds, &middle))
        continue;
      // With `<=` the later of two equal boxes wins, and since parents come first in `texts`, that
      // is the inner widget. The name serves the messages and does not affect the check.
      if (bounds.size.width * bounds.size.height <= smallest) {
        smallest = bounds.size.width * bounds.size.height;
        name = describe(text);
      }
    }
    const Rgb back = groundUnder(ground, ink.bounds);
    const double alpha = ink.color.alpha;
    // Blends the glyphs over the ground, because the reader sees the mixed colour. Black at alpha
    // 0.5 on white becomes 0.5 grey, and the ratio falls from 21 to about 3.98, which fails.
    const Rgb glyphs{alpha * ink.color.red + (1 - alpha) * back.red, alpha * ink.color.green + (1 - alpha) * back.green,
                     alpha * ink.color.blue + (1 - alpha) * back.blue};
    const double ratio = contrastRatio(glyphs, back);
    // 4.5:1 is the guidelines' minimum (level AA) for text of normal size; it is applied here to
    // large text as well.
    EXPECT_GE(ratio, 4.5) << view << ": " << name << " at " << ratio << ":1";
    if (ratio < lowest) {
      lowest = ratio;
      lowestText = name;
    }
  }
  // A stream of its own keeps the precision of 3 from sticking to std::cout.
  std::ostringstream summary;
  summary.precision(3);
  summary << "[ contrast ] " << view << ": " << inks.size() << " runs of text, lowest " << lowest << ":1 ("
          << lowestText << ")\n";
  std::cout << summary.str();
}

// A small list of the two kinds of channel: with a country and a title, and
// with neither.
std::string channelList(const TestHttpServer& server) {
  // Even channels, such as Channel 0, carry the country and the group; odd ones, such as Channel
  // 1, carry neither.
  std::string text = "#EXTM3U\n";
  for (int i = 0; i < 6; ++i) {
    text += i % 2 == 0 ? "#EXTINF:-1 tvg-country=\"DE\" group-title=\"News\",Channel " + std::to_string(i) + "\n"
                       : "#EXTINF:-1,Channel " + std::to_string(i) + "\n";
    text += server.url("/live/" + std::to_string(i) + ".m3u8").absoluteString() + "\n";
  }
  return text;
}

// Looks just at rows that the list has bound to an entry now, so null can also mean that the
// channel is scrolled out or not loaded yet.
IPTVChannelRow* rowShowing(ChannelListView& view, const std::string& name) {
  for (const auto& [row, item] : view.boundRows())
    if (row->entry() && row->entry()->name == name) return row;
  return nullptr;
}

// The window with its sidebar open on a loaded channel list, one channel
// playing and one saved.
class MainWindowLookTest : public ::testing::Test, private EnglishLocale, protected MainWindowRig {
protected:
  // The steps depend on each other: the list is served before its address is activated, and the
  // rows must be bound before one can be clicked. A constructor cannot use ASSERT, so the results
  // of the waits are dropped and a failed setup shows up in the tests.
  MainWindowLookTest() {
    window.set_application(application);
    window.set_default_size(900, 700);
    window.present();
    runMainLoopUntil([&] { return window.playerSurface().get_width() > 0; });
    server.serve("/iptv.m3u", {.body = channelList(server), .contentType = "audio/x-mpegurl"});
    window.state().toggleSidebarFromButton();
    NetworkPanelView& network = window.sidebar().networkPanel();
    network.addressField().set_text(server.url("/iptv.m3u").absoluteString());
    network.addressField().activate();
    runMainLoopUntil([&] { return rowShowing(panel().list(), "Channel 1") != nullptr; });
    if (IPTVChannelRow* row = rowShowing(panel().list(), "Channel 0")) {
      // The click on the row makes Channel 0 the current one, which the contrast test asserts; the
      // save button then puts an entry in the local section.
      clickRow(*row);
      click(row->saveButton());
    }
    click(network.movieNameToggle());
    // Both revealers have to be fully open, or texts would be measured halfway through their
    // animation.
    runMainLoopUntil([&] {
      return window.sidebarRevealer().get_child_revealed() && network.movieNameRevealer().get_child_revealed();
    });
  }
  ~MainWindowLookTest() override { window.destroy(); }

  ChannelListPanel& panel() { return window.sidebar().networkPanel().channelListPanel(); }

  void showSection(PlayerSidebarSection section) {
    click(window.sidebar().sectionButton(section));
    // While the panels change over, both can be drawn at once, so callers get control back after
    // the transition has ended.
    runMainLoopUntil([&] { return !window.sidebar().panels().get_transition_running(); });
  }

  TestHttpServer server;
  // The references come from the MainWindowRig base, which is built before this member and
  // destroyed after it.
  MainWindow window{{.model = model, .videoArea = videoArea, .faces = faces, .localM3UStore = store,
                     .initialSize = initialSizeGiven}};
};

}  // namespace

// Run under the light and under the dark desktop theme: the sidebar keeps
// its light look in both, and so its text stays readable.
TEST_F(MainWindowLookTest, SidebarTextKeepsItsContrastInEitherTheme) {
  ASSERT_NE(rowShowing(panel().list(), "Channel 0"), nullptr);
  ASSERT_TRUE(rowShowing(panel().list(), "Channel 0")->isCurrent());
  // Measured as the text reads, not as a selection.
  window.sidebar().networkPanel().addressField().select_region(0, 0);
  expectReadable(window.sidebarColumn(), "Network panel");

  // A popover is a surface of its own, not part of the sidebar's drawing, so it is opened, waited
  // for and checked as a separate root.
  panel().countryMenu().popup();
  ASSERT_TRUE(runMainLoopUntil([&] {
    return panel().countryMenu().shownItemButton(0) != nullptr && panel().countryMenu().get_popover()->get_width() > 0;
  }));
  ASSERT_NE(panel().countryMenu().get_popover(), nullptr);
  expectReadable(*panel().countryMenu().get_popover(), "country menu");
  panel().countryMenu().popdown();

  showSection(PlayerSidebarSection::localM3U);
  // The panel's rows are bound some time after the section is shown; checking earlier would miss
  // their texts.
  ASSERT_TRUE(runMainLoopUntil([&] { return !window.sidebar().localM3UPanel().rows().boundRows().empty(); }));
  expectReadable(window.sidebarColumn(), "Local M3U panel");
}

// Every text of the window, at the desktop's 100 % and at its 150 % text
// scaling, in both sections of the sidebar.
TEST_F(MainWindowLookTest, TextGrowsWithTheDesktopsTextScaling) {
  // The toast is put up first so that its label is among the measured texts.
  model.showToast("Saved", 60'000'000'000);
  struct Measured {
    std::string name;
    int height = 0;
  };
  // Each line of a label or a row, by its widget and its place in it.
  using Measures = std::map<std::pair<GtkWidget*, std::size_t>, Measured>;
  const auto measureShownText = [&](Measures& into) {
    for (GtkWidget* text : shownTextWidgets(GTK_WIDGET(window.gobj()))) {
      const auto lines = shownLines(text);
      for (std::size_t line = 0; line < lines.size(); ++line)
        into[{text, line}] = {lines[line].first, lineHeight(lines[line].second)};
    }
  };
  // Ends on the local section on purpose: its header title is then on screen and can serve below
  // as the sign that the new scaling has arrived.
  const auto measureBothSections = [&](Measures& into) {
    showSection(PlayerSidebarSection::network);
    measureShownText(into);
    showSection(PlayerSidebarSection::localM3U);
    runMainLoopUntil([&] { return !window.sidebar().localM3UPanel().rows().boundRows().empty(); });
    measureShownText(into);
  };
  ASSERT_TRUE(runMainLoopUntil([&] { return window.toastLabel().get_mapped(); }));
  Measures unscaled;
  measureBothSections(unscaled);

  auto settings = Gtk::Settings::get_default();
  const int dpi = settings->property_gtk_xft_dpi().get_value();
  // The setting counts in 1024ths of a dot per inch and is not positive when unset. The fallback
  // is 96 × 1024 = 98304, and 150 % of that is 147456.
  const int normalDpi = dpi > 0 ? dpi : 96 * 1024;
  settings->property_gtk_xft_dpi() = normalDpi * 3 / 2;
  GtkWidget* title = GTK_WIDGET(window.sidebar().localM3UPanel().headerTitle().gobj());
  // The new resolution reaches the layouts with a later pass of the main loop, so measuring waits
  // until one known line has grown.
  EXPECT_TRUE(runMainLoopUntil([&] {
    return lineHeight(title) > unscaled[{title, 0}].height;
  }, 3s));
  Measures scaled;
  measureBothSections(scaled);
  // The settings object is shared by the whole process, so the value is put back before the
  // checks. It is the value as read, not normalDpi, which keeps an unset resolution unset.
  settings->property_gtk_xft_dpi() = dpi;

  std::size_t compared = 0;
  std::size_t rowLines = 0;
  for (const auto& [text, before] : unscaled) {
    const auto after = scaled.find(text);
    // Lists reuse their row widgets, so the same widget may now show another text; such a pair
    // says nothing about scaling and is left out.
    if (after == scaled.end() || after->second.name != before.name) continue;
    // The required factor is 1.3 rather than 1.5 to leave room for rounding: a line of 17 px has
    // to reach 22.1, thus 23 px.
    ++compared;
    if (asRow(text.first)) ++rowLines;
    // A line is a little taller than its font, and rounded to pixels.
    EXPECT_GE(after->second.height, before.height * 1.3) << before.name << ": " << before.height << " px at 100 %";
  }
  // Lines without a partner are skipped silently above, so these minimums keep the test from
  // passing on too few comparisons.
  EXPECT_GE(compared, 20u) << "the sections' texts, the control bar's and the toast";
  EXPECT_GE(rowLines, 4u) << "the lines of both lists' rows";
}
