#pragma once

#include <optional>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/ScopedConnection.h"
#include "window/chrome/WindowSizingPort.h"

// The sizing port of a real GTK window whose content area is `content` (the
// widget below the header bar). GTK sizes a window by its default size, which
// counts the header bar and the client-side frame too; their sizes depend on
// the theme and the window manager, so the difference between window and
// content is measured each time from the window's surface and the content's
// allocation, never assumed.
//
// Before the window has been laid out nothing can be measured: a content size
// asked for then goes to the window as it is, and is made exact as soon as the
// window's first layout allows a measurement.
//
// GTK 4 cannot say whether the user is dragging the window's edge. A change
// of the window's size that Velmora did not ask for counts as a live resize
// for the next 300 ms.
//
// Main thread only. The window and the content may be destroyed before this
// object: sizingState() then reports none and the apply calls do nothing.
class WindowContentSizer final : public WindowSizingPort {
public:
  static constexpr Scheduler::Duration liveResizeQuietTime{300};

  WindowContentSizer(Gtk::Window& window, Gtk::Widget& content, Scheduler& scheduler = Scheduler::main());
  ~WindowContentSizer() override;
  WindowContentSizer(const WindowContentSizer&) = delete;
  WindowContentSizer& operator=(const WindowContentSizer&) = delete;

  std::optional<WindowSizingState> sizingState() const override;
  void applyContentSize(ContentSize size) override;
  void applyMinimumContentSize(ContentSize size) override;

private:
  void watchSurface();
  void surfaceLaidOut(int width, int height);
  // The window's size less the content's, once both have been laid out.
  std::optional<ContentSize> frameSize() const;
  void applyWantedContentSize();
  void requestWindowSize(ContentSize size);
  bool isOwnChange(ContentSize surfaceSize) const;

  // Cleared by GLib when the objects are finalised.
  GtkWindow* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  Scheduler& scheduler_;
  // A content size waiting for the first measurement.
  std::optional<ContentSize> wantedContentSize_;
  // The window size last asked of GTK.
  std::optional<ContentSize> requestedWindowSize_;
  // GDK drops a request for the size it computed last, even when the window
  // manager has resized the window since: such a request goes in two steps,
  // a pixel wider first, then this size.
  std::optional<ContentSize> secondStep_;
  bool resizedByOthersSinceRequest_ = false;
  std::optional<Scheduler::TimePoint> lastOwnChange_;
  std::optional<Scheduler::TimePoint> lastForeignResize_;
  std::optional<ContentSize> lastSurfaceSize_;
  ScopedConnection realizeConnection_;
  ScopedConnection layoutConnection_;
  Lifetime lifetime_;
};
