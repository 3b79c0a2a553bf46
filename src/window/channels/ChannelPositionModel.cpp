/*
 * Implements a GListModel that stores nothing but a count. Every item it hands out is a new, empty
 * GObject, so a row learns what to show from its list position and not from the item. resize
 * changes the count and reports the difference to whoever listens to the model, such as a list
 * view.
 */
#include "window/channels/ChannelPositionModel.h"

#include <gio/gio.h>

// The GObject behind the model, in GLib's C form: gtkmm 4.8 offers no way to
// implement GListModel from C++.
extern "C" {

// The GObject has to be the first member: GObject and the casts here treat a pointer to the
// instance as a pointer to its parent.
typedef struct {
  GObject parent;
  guint count;
} VelmoraChannelPositions;

typedef struct {
  GObjectClass parentClass;
} VelmoraChannelPositionsClass;

static GType velmoraChannelPositionsItemType(GListModel*) { return G_TYPE_OBJECT; }

static guint velmoraChannelPositionsCount(GListModel* model) {
  return reinterpret_cast<VelmoraChannelPositions*>(model)->count;
}

// The caller receives its own reference, and a position past the end gives null, as GListModel
// requires.
static gpointer velmoraChannelPositionsItem(GListModel* model, guint position) {
  if (position >= reinterpret_cast<VelmoraChannelPositions*>(model)->count) return nullptr;
  // Items are asked for only for rows a view is about to show.
  return g_object_new(G_TYPE_OBJECT, nullptr);
}

static void velmoraChannelPositionsListModelInit(GListModelInterface* iface) {
  iface->get_item_type = velmoraChannelPositionsItemType;
  iface->get_n_items = velmoraChannelPositionsCount;
  iface->get_item = velmoraChannelPositionsItem;
}

G_DEFINE_TYPE_WITH_CODE(VelmoraChannelPositions, velmora_channel_positions, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, velmoraChannelPositionsListModelInit))

static void velmora_channel_positions_class_init(VelmoraChannelPositionsClass*) {}
static void velmora_channel_positions_init(VelmoraChannelPositions* self) { self->count = 0; }

}  // extern "C"

namespace {
VelmoraChannelPositions* positionsOf(const Glib::RefPtr<Gio::ListModel>& model) {
  return reinterpret_cast<VelmoraChannelPositions*>(model->gobj());
}
}  // namespace

ChannelPositionModel::ChannelPositionModel()
    : model_(Glib::wrap(G_LIST_MODEL(g_object_new(velmora_channel_positions_get_type(), nullptr)))) {}

ChannelPositionModel::~ChannelPositionModel() = default;

// The count is stored before the signal goes out, because listeners read the model while handling
// it. Going from 5 to 8 reports 3 added at 5, and from 8 to 5 reports 3 removed at 5. An equal
// count reports nothing, so new entries at surviving positions must be rebound by the list's
// owner.
void ChannelPositionModel::resize(unsigned count) {
  VelmoraChannelPositions* positions = positionsOf(model_);
  const guint previous = positions->count;
  positions->count = count;
  if (count > previous) g_list_model_items_changed(G_LIST_MODEL(positions), previous, 0, count - previous);
  if (count < previous) g_list_model_items_changed(G_LIST_MODEL(positions), count, previous - count, 0);
}

unsigned ChannelPositionModel::count() const { return positionsOf(model_)->count; }
