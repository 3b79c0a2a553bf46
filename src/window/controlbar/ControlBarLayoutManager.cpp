/*
 * Measures the children and leaves the sharing of the width to a ControlBarLayout, built afresh
 * for each horizontal measurement and each allocation. Measuring reports that layout's least and
 * preferred sums, and allocation turns its spans into positions. The row's height is that of its
 * tallest child. Only the gap and the preferred widths are kept between calls.
 */
#include "window/controlbar/ControlBarLayoutManager.h"

#include <algorithm>
#include <vector>

namespace {

// Children that GTK leaves out of layout, such as hidden ones, take up neither an item nor a gap.
std::vector<const Gtk::Widget*> laidOutChildren(const Gtk::Widget& widget) {
  std::vector<const Gtk::Widget*> children;
  for (const auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
    if (child->should_layout()) children.push_back(child);
  }
  return children;
}

}  // namespace

ControlBarLayoutManager::ControlBarLayoutManager(ControlBarLayout::Gap gap)
    : Glib::ObjectBase("VelmoraControlBarLayoutManager"), gap_(gap) {}

Glib::RefPtr<ControlBarLayoutManager> ControlBarLayoutManager::create(ControlBarLayout::Gap gap) {
  // Takes over the reference that the new object starts with, without adding another.
  return Glib::make_refptr_for_instance(new ControlBarLayoutManager(gap));
}

void ControlBarLayoutManager::preferWidth(const Gtk::Widget& child, int width) {
  preferredWidths_[&child] = width;
  // GTK caches measurements, so without this the new preference could go unnoticed until something
  // else caused a layout.
  layout_changed();
}

Gtk::SizeRequestMode ControlBarLayoutManager::get_request_mode_vfunc(const Gtk::Widget&) const {
  // Width and height do not depend on each other here, which is why the children are measured with
  // -1, for no given size.
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

ControlBarLayout ControlBarLayoutManager::layoutOf(const Gtk::Widget& widget) const {
  std::vector<ControlBarLayout::Item> items;
  for (const auto* child : laidOutChildren(widget)) {
    int minimum = 0;
    int natural = 0;
    int minimumBaseline = -1;
    int naturalBaseline = -1;
    child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    const auto preferred = preferredWidths_.find(child);
    // A preference can only raise the natural width: with 60 natural, 90 gives 90 and 40 leaves
    // 60.
    if (preferred != preferredWidths_.end()) natural = std::max(natural, preferred->second);
    items.push_back({minimum, natural, child->get_hexpand()});
  }
  return ControlBarLayout(std::move(items), gap_);
}

void ControlBarLayoutManager::measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int,
                                            int& minimum, int& natural, int& minimumBaseline,
                                            int& naturalBaseline) const {
  // -1 tells GTK that the row has no baseline.
  minimumBaseline = naturalBaseline = -1;
  if (orientation == Gtk::Orientation::HORIZONTAL) {
    const ControlBarLayout layout = layoutOf(widget);
    minimum = layout.leastWidth();
    natural = layout.preferredWidth();
    return;
  }
  minimum = natural = 0;
  for (const auto* child : laidOutChildren(widget)) {
    int childMinimum = 0;
    int childNatural = 0;
    int childMinimumBaseline = -1;
    int childNaturalBaseline = -1;
    child->measure(Gtk::Orientation::VERTICAL, -1, childMinimum, childNatural, childMinimumBaseline,
                   childNaturalBaseline);
    minimum = std::max(minimum, childMinimum);
    natural = std::max(natural, childNatural);
  }
}

void ControlBarLayoutManager::allocate_vfunc(const Gtk::Widget& widget, int width, int height, int) {
  const auto children = laidOutChildren(widget);
  const auto spans = layoutOf(widget).arrange(width);
  // Both lists come from the same walk over the children, so equal indices mean the same child.
  for (std::size_t index = 0; index < children.size() && index < spans.size(); ++index) {
    // GTK hands the layout a const widget; its children are ours to place.
    auto* child = const_cast<Gtk::Widget*>(children[index]);
    child->size_allocate(Gtk::Allocation(spans[index].x, 0, spans[index].width, height), -1);
  }
}
