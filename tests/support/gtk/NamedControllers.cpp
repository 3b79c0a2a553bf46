/*
 * Collects a widget's event controllers whose name equals the given one, in list order, as
 * borrowed pointers.
 */
#include "support/gtk/NamedControllers.h"

#include "platform/GObjectPtr.h"

std::vector<GtkEventController*> controllersNamed(Gtk::Widget& widget, std::string_view name) {
  std::vector<GtkEventController*> found;
  const auto controllers = GObjectPtr<GListModel>::adopt(gtk_widget_observe_controllers(widget.gobj()));
  for (guint index = 0; index < g_list_model_get_n_items(controllers.get()); ++index) {
    const auto controller =
        GObjectPtr<GtkEventController>::adopt(GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers.get(), index)));
    // The name is null for a controller nobody named; such controllers are skipped, even when an
    // empty name is asked for.
    const char* controllerName = gtk_event_controller_get_name(controller.get());
    if (controllerName && name == controllerName) found.push_back(controller.get());
  }
  return found;
}
