/*
 * Captures a widget as render nodes, rasterises them with its window's renderer and copies the
 * pixels into memory, where tests read them as colours or broad hues. Reads after construction use
 * that copy, so later changes to the widget do not show. Hue checks build on single-pixel reads,
 * which tolerate any coordinate.
 */
#include "support/gtk/WidgetScreenshot.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/native.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widgetpaintable.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"

const char* hueName(Hue hue) {
  switch (hue) {
    case Hue::black: return "black";
    case Hue::red: return "red";
    case Hue::green: return "green";
    case Hue::blue: return "blue";
    case Hue::other: return "other";
  }
  return "?";
}

RenderNodePtr widgetDrawing(Gtk::Widget& widget) {
  auto paintable = Gtk::WidgetPaintable::create(widget);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, widget.get_width(), widget.get_height());
  return RenderNodePtr(gtk_snapshot_to_node(snapshot->gobj()));
}

// The temporary node lives until the delegated constructor has finished, so passing its raw
// pointer is enough.
WidgetScreenshot::WidgetScreenshot(Gtk::Widget& widget) : WidgetScreenshot(widget, widgetDrawing(widget).get()) {}

WidgetScreenshot::WidgetScreenshot(Gtk::Widget& widget, GskRenderNode* node)
    : width_(widget.get_width()), height_(widget.get_height()) {
  // With no node the pixel buffer stays empty, and every read gives transparent black.
  if (!node) return;
  GskRenderer* renderer = gtk_native_get_renderer(widget.get_native()->gobj());
  const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
  const auto texture = GObjectPtr<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node, &viewport));
  // Four bytes a pixel without row padding: a width of 100 gives a stride of 400.
  stride_ = static_cast<std::size_t>(width_) * 4;
  bytes_.resize(stride_ * static_cast<std::size_t>(height_));
  gdk_texture_download(texture.get(), bytes_.data(), stride_);
}

WidgetScreenshot::Color WidgetScreenshot::colorAt(int x, int y) const {
  // The empty check comes first because the size is set even when nothing was drawn.
  if (bytes_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  // Cairo's ARGB32 in memory on a little-endian machine: B, G, R, A.
  const guchar* pixel = &bytes_[static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4];
  return {.red = pixel[2], .green = pixel[1], .blue = pixel[0], .alpha = pixel[3]};
}

Hue WidgetScreenshot::hueAt(int x, int y) const {
  const auto [red, green, blue, alpha] = colorAt(x, y);
  // A pixel nothing was drawn on is not black, whatever shows behind the window.
  if (alpha < 250) return Hue::other;
  // Values from 101 to 149 are neither high nor low, so blended edges fall to other: red 200,
  // green 120, blue 50 is not red.
  const auto high = [](int value) { return value >= 150; };
  const auto low = [](int value) { return value <= 100; };
  if (red <= 40 && green <= 40 && blue <= 40) return Hue::black;
  if (high(red) && low(green) && low(blue)) return Hue::red;
  if (low(red) && high(green) && low(blue)) return Hue::green;
  if (low(red) && low(green) && high(blue)) return Hue::blue;
  return Hue::other;
}

double WidgetScreenshot::shareOfRow(Hue hue, int y, int left, int right) const {
  int matching = 0;
  // The right edge is excluded: from 10 to 20, seven matching pixels give 0.7.
  for (int x = left; x < right; ++x) matching += hueAt(x, y) == hue ? 1 : 0;
  // An empty range gives 0 instead of dividing by zero.
  return static_cast<double>(matching) / std::max(right - left, 1);
}

void expectHues(const WidgetScreenshot& screenshot, const std::vector<HueProbe>& probes) {
  for (const auto& probe : probes) {
    // Comparing names makes a failure print words such as "red", and the remaining probes still
    // run.
    EXPECT_STREQ(hueName(screenshot.hueAt(probe.x, probe.y)), hueName(probe.hue))
        << "at " << probe.x << ", " << probe.y;
  }
}
