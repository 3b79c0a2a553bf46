/*
 * Finds a widget's event controllers and shortcut actions by walking the list models GTK exposes,
 * and drives key controllers by emitting their signals directly. A test typically looks a
 * controller up by name, then passes it to the press and release helpers. The lookups return
 * borrowed pointers, so callers must not unref them.
 */
#include "support/gtk/KeyControllers.h"

#include "platform/GObjectPtr.h"

std::vector<GtkEventController*> controllersNamed(Gtk::Widget& widget, std::string_view name) {
  std::vector<GtkEventController*> found;
  const auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget.gobj()));
  for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
    // g_list_model_get_item hands over a reference, which the smart pointer drops each round; the
    // result relies on the widget's own.
    const auto controller =
        GObjectPtr<GtkEventController>::adopt(GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers.get(), index)));
    const char* controllerName = gtk_event_controller_get_name(controller.get());
    // Unnamed controllers have a null name, which must not reach the string comparison.
    if (controllerName && name == controllerName) found.push_back(controller.get());
  }
  return found;
}

bool pressKey(GtkEventController* keys, guint keyval, guint keycode, GdkModifierType state) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(keys, "key-pressed", keyval, keycode, state, &handled);
  return handled;
}

void releaseKey(GtkEventController* keys, guint keyval, guint keycode) {
  g_signal_emit_by_name(keys, "key-released", keyval, keycode, GdkModifierType(0));
}

GtkShortcutAction* shortcutAction(Gtk::Widget& widget, const char* trigger) {
  const auto wanted = GObjectPtr<GtkShortcutTrigger>::adopt(gtk_shortcut_trigger_parse_string(trigger));
  // A trigger string GTK cannot parse gives null here, the same result as no match.
  if (!wanted) return nullptr;
  GtkShortcutAction* found = nullptr;
  const auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget.gobj()));
  for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
    const auto controller = GObjectPtr<GObject>::adopt(G_OBJECT(g_list_model_get_item(controllers.get(), index)));
    if (!GTK_IS_SHORTCUT_CONTROLLER(controller.get())) continue;
    // A shortcut controller is itself a list model of its shortcuts.
    auto* shortcuts = G_LIST_MODEL(controller.get());
    for (guint position = 0; position < g_list_model_get_n_items(shortcuts); ++position) {
      const auto shortcut = GObjectPtr<GtkShortcut>::adopt(GTK_SHORTCUT(g_list_model_get_item(shortcuts, position)));
      if (gtk_shortcut_trigger_equal(gtk_shortcut_get_trigger(shortcut.get()), wanted.get()))
        found = gtk_shortcut_get_action(shortcut.get());
    }
  }
  return found;
}
