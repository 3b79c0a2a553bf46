/*
 * Draws a symbolic icon straight into the widget's snapshot and turns pointer and key input into
 * one clicked signal. A press only claims the gesture and marks the button active; the release
 * decides whether it counts as a click. The icon is looked up while drawing and kept until the
 * symbol or the scale factor changes.
 */
#include "toolkit/SymbolButton.h"

#include <utility>

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/snapshot.h>

#include "toolkit/ActivationKeys.h"

namespace {

void initClass(void* typeClass, void*) {
  auto* widgetClass = static_cast<GtkWidgetClass*>(typeClass);
  gtk_widget_class_set_css_name(widgetClass, "button");
  gtk_widget_class_set_accessible_role(widgetClass, GTK_ACCESSIBLE_ROLE_BUTTON);
}

}  // namespace

SymbolButtonClass::SymbolButtonClass() : Glib::ExtraClassInit(initClass) {}

// The name passed to ObjectBase gives the button a GType of its own, so the CSS name and role set
// in initClass stay off other widgets.
SymbolButton::SymbolButton(std::string iconName, int size)
    : Glib::ObjectBase("VelmoraSymbolButton"), iconName_(std::move(iconName)), size_(size) {
  set_focusable(true);
  // The pressed handler captures a bare pointer to this gesture: a RefPtr kept in the gesture's
  // own handler would be a cycle that never frees it.
  auto click = Gtk::GestureClick::create();
  click->set_name("symbol-button-click");
  click->set_button(GDK_BUTTON_PRIMARY);
  // The button takes its clicks: the row under it never sees them.
  click->signal_pressed().connect([this, click = click.get()](int, double, double) {
    click->set_state(Gtk::EventSequenceState::CLAIMED);
    if (get_focus_on_click() && !has_focus()) grab_focus();
    set_state_flags(Gtk::StateFlags::ACTIVE, false);
  });
  click->signal_released().connect([this](int, double x, double y) {
    unset_state_flags(Gtk::StateFlags::ACTIVE);
    // A release outside the widget ends the press without a click, so dragging off the button
    // takes it back.
    if (contains(x, y)) clicked_.emit();
  });
  // A gesture can stop without a release inside it, and the button must not stay drawn as pressed.
  click->signal_stopped().connect([this] { unset_state_flags(Gtk::StateFlags::ACTIVE); });
  add_controller(click);
  auto keys = Gtk::EventControllerKey::create();
  keys->set_name("symbol-button-keys");
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) {
        // False lets other keys travel on to further handlers, such as shortcuts.
        if (!isActivationKey(keyval)) return false;
        clicked_.emit();
        return true;
      },
      false);
  add_controller(keys);
}

SymbolButton::~SymbolButton() = default;

void SymbolButton::setSymbol(std::string iconName) {
  if (iconName == iconName_) return;
  iconName_ = std::move(iconName);
  icon_.reset();
  queue_draw();
}

Gtk::SizeRequestMode SymbolButton::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

// The symbol's size; GTK adds the style's padding and border and keeps its
// least size.
void SymbolButton::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                 int& naturalBaseline) const {
  minimum = natural = size_;
  minimumBaseline = naturalBaseline = -1;
}

void SymbolButton::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshotRef) {
  const int scale = get_scale_factor();
  // The scale starts at 0, so the first drawing looks the icon up; a move to a monitor of another
  // scale does so again.
  if (!icon_ || scale != iconScale_) {
    icon_ = Gtk::IconTheme::get_for_display(get_display())
                ->lookup_icon(iconName_, size_, scale, get_direction(), Gtk::IconLookupFlags::FORCE_SYMBOLIC);
    iconScale_ = scale;
  }
  if (!icon_) return;
  GdkRGBA color;
  gtk_style_context_get_color(gtk_widget_get_style_context(gobj()), &color);
  GtkSnapshot* snapshot = snapshotRef->gobj();
  gtk_snapshot_save(snapshot);
  // Integer division keeps the symbol on whole units: a width of 25 with a size of 16 gives an
  // offset of 4, not 4.5.
  const graphene_point_t at = GRAPHENE_POINT_INIT(static_cast<float>((get_width() - size_) / 2),
                                                  static_cast<float>((get_height() - size_) / 2));
  gtk_snapshot_translate(snapshot, &at);
  gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon_->gobj()), snapshot, size_, size_, &color, 1);
  gtk_snapshot_restore(snapshot);
}
