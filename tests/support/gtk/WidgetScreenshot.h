#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <glib.h>
#include <gsk/gsk.h>
#include <gtkmm/widget.h>

#include "platform/GLibPtr.h"

using RenderNodePtr = std::unique_ptr<GskRenderNode, GLibFree<gsk_render_node_unref>>;

// What `widget` draws at its size, as GTK's render nodes (null when nothing).
RenderNodePtr widgetDrawing(Gtk::Widget& widget);

// The broad colours the player tests tell apart.
enum class Hue { black, red, green, blue, other };
const char* hueName(Hue hue);

// What a widget shows, drawn by its window's renderer and read back.
class WidgetScreenshot {
public:
  explicit WidgetScreenshot(Gtk::Widget& widget);
  // What `node` shows at the widget's size, drawn by its window's renderer.
  WidgetScreenshot(Gtk::Widget& widget, GskRenderNode* node);

  // 8-bit channels, premultiplied by the alpha; nothing drawn (and anything
  // outside the widget) reads as transparent black.
  struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
  };

  int width() const { return width_; }
  int height() const { return height_; }
  Color colorAt(int x, int y) const;
  Hue hueAt(int x, int y) const;
  // The share of the pixels of row `y` from `left` to `right` that show `hue`.
  double shareOfRow(Hue hue, int y, int left, int right) const;

private:
  int width_;
  int height_;
  std::size_t stride_ = 0;
  std::vector<guchar> bytes_;
};

struct HueProbe {
  int x;
  int y;
  Hue hue;
};

// One expectation per probe, each naming the place it looked at.
void expectHues(const WidgetScreenshot& screenshot, const std::vector<HueProbe>& probes);
