/*
 * A GObject that holds only a row count answers GTK's list-model calls, and the C++ class owns it
 * and changes that count. Resizing stores the new number and announces the difference, after which
 * a listening view comes back through the interface functions for the count and the items.
 */
#include "toolkit/PositionListModel.h"

#include <gio/gio.h>

// The GObject behind the model, in GLib's C form: gtkmm 4.8 offers no way to
// implement GListModel from C++.
extern "C" {

typedef struct {
  GObject parent;
  guint count;
} VelmoraPositions;

typedef struct {
  GObjectClass parentClass;
} VelmoraPositionsClass;

static GType velmoraPositionsItemType(GListModel*) { return G_TYPE_OBJECT; }

static guint velmoraPositionsCount(GListModel* model) {
  return reinterpret_cast<VelmoraPositions*>(model)->count;
}

static gpointer velmoraPositionsItem(GListModel* model, guint position) {
  // Null is how a list model says that a position is past its end. Otherwise each call makes a new
  // object, whose reference passes to the caller.
  if (position >= reinterpret_cast<VelmoraPositions*>(model)->count) return nullptr;
  // Items are asked for only for rows a view is about to show.
  return g_object_new(G_TYPE_OBJECT, nullptr);
}

static void velmoraPositionsListModelInit(GListModelInterface* iface) {
  iface->get_item_type = velmoraPositionsItemType;
  iface->get_n_items = velmoraPositionsCount;
  iface->get_item = velmoraPositionsItem;
}

G_DEFINE_TYPE_WITH_CODE(VelmoraPositions, velmora_positions, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, velmoraPositionsListModelInit))

static void velmora_positions_class_init(VelmoraPositionsClass*) {}
static void velmora_positions_init(VelmoraPositions* self) { self->count = 0; }

}  // extern "C"

namespace {
VelmoraPositions* positionsOf(const Glib::RefPtr<Gio::ListModel>& model) {
  return reinterpret_cast<VelmoraPositions*>(model->gobj());
}
}  // namespace

PositionListModel::PositionListModel()
    : model_(Glib::wrap(G_LIST_MODEL(g_object_new(velmora_positions_get_type(), nullptr)))) {}

PositionListModel::~PositionListModel() = default;

void PositionListModel::resize(unsigned count) {
  VelmoraPositions* positions = positionsOf(model_);
  const guint previous = positions->count;
  // Stored before the signal, because listeners read the count while handling it. Going from 5
  // rows to 8 reports 3 added at position 5; going from 8 to 5 reports 3 removed at position 5.
  positions->count = count;
  if (count > previous) g_list_model_items_changed(G_LIST_MODEL(positions), previous, 0, count - previous);
  if (count < previous) g_list_model_items_changed(G_LIST_MODEL(positions), count, previous - count, 0);
}

unsigned PositionListModel::count() const { return positionsOf(model_)->count; }
