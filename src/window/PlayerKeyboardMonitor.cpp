#include "window/PlayerKeyboardMonitor.h"

#include <memory>
#include <string_view>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>

#include "platform/GLibPtr.h"
#include "platform/NotificationCenter.h"

namespace {

constexpr const char* monitorDataKey = "velmora-player-keyboard-monitor";

// The monitor cannot move (its handlers hold its address), so the object data
// carries an owner of it.
using MonitorData = CallbackData<std::unique_ptr<PlayerKeyboardMonitor>>;

// The key in the K position of a US keyboard, as XKB numbers it (evdev code 37
// plus 8) on X11 and Wayland alike: it stops playback with Ctrl whatever the
// layout writes on it.
constexpr guint physicalKKeycode = 45;

bool isLatinLetter(guint keyval) {
  return (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) || (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z);
}

// Only the main arrow keys: the keypad's arrows (Num Lock off) are the
// keypad's, as they are to the rest of the desktop.
PlayerKey playerKey(guint keyval, guint keycode) {
  switch (keyval) {
    case GDK_KEY_space:
      return PlayerKey::space;
    case GDK_KEY_k:
    case GDK_KEY_K:
      return PlayerKey::k;
    case GDK_KEY_Left:
      return PlayerKey::left;
    case GDK_KEY_Right:
      return PlayerKey::right;
    case GDK_KEY_Down:
      return PlayerKey::down;
    case GDK_KEY_Up:
      return PlayerKey::up;
    default:
      // A layout that writes no Latin letters there (Cyrillic, Greek …)
      // still has its K key; a Latin layout's own k is found above.
      if (keycode == physicalKKeycode && !isLatinLetter(keyval)) return PlayerKey::k;
      return PlayerKey::other;
  }
}

}  // namespace

PlayerKeyEvent PlayerKeyboardMonitor::translateKeyEvent(guint keyval, guint keycode, GdkModifierType state,
                                                        KeyPressContext context) {
  PlayerKeyEvent event;
  event.key = playerKey(keyval, keycode);
  event.modifiers.shift = (state & GDK_SHIFT_MASK) != 0;
  event.modifiers.control = (state & GDK_SUPER_MASK) != 0;
  event.modifiers.option = (state & GDK_ALT_MASK) != 0;
  event.modifiers.command = (state & GDK_CONTROL_MASK) != 0;
  event.isRepeat = context.isRepeat;
  event.keyWindowIsPanel = context.keyWindowIsPanel;
  event.textHasFocus = context.textHasFocus;
  return event;
}

void PlayerKeyboardMonitor::install(Gtk::Window& window, PlayerModel& model) {
  GObject* object = G_OBJECT(window.gobj());
  if (g_object_get_data(object, monitorDataKey)) return;
  // Owned by the window's object data, so it goes when the window does.
  g_object_set_data_full(object, monitorDataKey,
                         MonitorData::pass(std::make_unique<PlayerKeyboardMonitor>(InstallKey(), window, model)),
                         &MonitorData::destroy);
}

std::optional<PlayerKeyboardMonitor::PointerPosition> PlayerKeyboardMonitor::pointerPosition(
    const Gtk::Window& window) {
  auto* data = g_object_get_data(G_OBJECT(window.gobj()), monitorDataKey);
  if (!data) return std::nullopt;
  return MonitorData::peek(data)->pointer_;
}

PlayerKeyboardMonitor::PlayerKeyboardMonitor(InstallKey, Gtk::Window& window, PlayerModel& model)
    : window_(window.gobj()), notificationObject_(&window), model_(model) {
  // Capture phase: the player keys win over the focused widget's own
  // bindings (a focused button would take Space, a list the arrows), except
  // where decidePlayerKey passes them on.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_name(keyControllerName);
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  connections_.emplace_back(keys->signal_key_pressed().connect(
      [this](guint keyval, guint keycode, Gdk::ModifierType state) { return keyPressed(keyval, keycode, state); },
      false));
  connections_.emplace_back(keys->signal_key_released().connect(
      [this](guint, guint keycode, Gdk::ModifierType) { keyReleased(keycode); }, false));
  window.add_controller(keys);

  auto motion = Gtk::EventControllerMotion::create();
  motion->set_name(motionControllerName);
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  connections_.emplace_back(motion->signal_motion().connect([this](double x, double y) { pointerMoved({x, y}); }));
  // Where the pointer comes in is where it is, but coming in is no movement
  // of its own: the window may have appeared or grown under it.
  connections_.emplace_back(motion->signal_enter().connect([this](double x, double y) {
    pointer_ = PointerPosition{x, y};
    surfaceSize_ = surfaceSize();
  }));
  connections_.emplace_back(motion->signal_leave().connect([this] { pointer_.reset(); }));
  window.add_controller(motion);

  // Releases that happen in another window never arrive here; without this a
  // key let go elsewhere would count as held when it comes back.
  connections_.emplace_back(window.property_is_active().signal_changed().connect([this] {
    if (!gtk_window_is_active(window_)) heldKeys_.clear();
  }));
}

PlayerKeyboardMonitor::SurfaceSize PlayerKeyboardMonitor::surfaceSize() const {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (!surface) return {};
  return {gdk_surface_get_width(surface), gdk_surface_get_height(surface)};
}

void PlayerKeyboardMonitor::pointerMoved(PointerPosition position) {
  const SurfaceSize size = surfaceSize();
  const bool windowResized = pointer_ && size != surfaceSize_;
  surfaceSize_ = size;
  if (pointer_ == position) return;
  pointer_ = position;
  // A window that grows or shrinks under a still pointer (entering full
  // screen, the window manager) puts the pointer elsewhere in the window
  // without a movement; the first event after it only takes the new place.
  if (windowResized) return;
  NotificationCenter::defaultCenter().post(NotificationName::playerMouseMoved, notificationObject_);
}

bool PlayerKeyboardMonitor::keyPressed(guint keyval, guint keycode, Gdk::ModifierType state) {
  const bool isRepeat = !heldKeys_.insert(keycode).second;
  const PlayerKeyEvent event =
      translateKeyEvent(keyval, keycode, static_cast<GdkModifierType>(state),
                        {.isRepeat = isRepeat, .keyWindowIsPanel = keyWindowIsPanel(), .textHasFocus = textHasFocus()});
  return model_.handlePlayerKey(event);
}

void PlayerKeyboardMonitor::keyReleased(guint keycode) { heldKeys_.erase(keycode); }

bool PlayerKeyboardMonitor::keyWindowIsPanel() const {
  if (menuHasKeyboard()) return true;
  // A window outside any application is taken as key while it gets keys.
  GtkApplication* application = gtk_window_get_application(window_);
  GtkWindow* active = application ? gtk_application_get_active_window(application) : window_;
  if (active != window_) return true;
  const char* title = gtk_window_get_title(active);
  return title && std::string_view(title) == finderWindowTitle;
}

bool PlayerKeyboardMonitor::menuHasKeyboard() const {
  // A popover opened from the window keeps its focus in the window's, so it
  // is found among the focus's ancestors.
  for (GtkWidget* widget = gtk_window_get_focus(window_); widget; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_POPOVER(widget)) return gtk_widget_get_mapped(widget);
  }
  return false;
}

bool PlayerKeyboardMonitor::textHasFocus() const {
  // The focus is often a part of the text control (an entry's inner text),
  // so its ancestors count too.
  for (GtkWidget* widget = gtk_window_get_focus(window_); widget; widget = gtk_widget_get_parent(widget)) {
    if (GTK_IS_EDITABLE(widget) || GTK_IS_TEXT_VIEW(widget)) return true;
  }
  return false;
}
