#include "window/controlbar/ControlBarLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

// A preferred width below the least one counts as the least one.
int room(int least, int preferred) { return std::max(preferred - least, 0); }

}  // namespace

ControlBarLayout::ControlBarLayout(std::vector<Item> items, Gap gap) : items_(std::move(items)), gap_(gap) {
  gap_.leastWidth = std::max(gap_.leastWidth, 0);
  gap_.preferredWidth = std::max(gap_.preferredWidth, gap_.leastWidth);
  for (auto& item : items_) {
    item.leastWidth = std::max(item.leastWidth, 0);
    item.preferredWidth = item.leastWidth + room(item.leastWidth, item.preferredWidth);
    leastWidth_ += item.leastWidth;
    preferredWidth_ += item.preferredWidth;
  }
  if (items_.size() > 1) {
    const int gaps = static_cast<int>(items_.size()) - 1;
    leastWidth_ += gaps * gap_.leastWidth;
    preferredWidth_ += gaps * gap_.preferredWidth;
  }
}

std::vector<ControlBarLayout::Span> ControlBarLayout::arrange(int width) const {
  std::vector<Span> spans;
  spans.reserve(items_.size());
  const int stretching = static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& item) {
    return item.stretches;
  }));

  // Above the preferred width the stretching items share what is left over,
  // the first ones a pixel more when it does not divide evenly.
  const int surplus = std::max(width - preferredWidth_, 0);
  int stretched = 0;
  // Below it every item and gap is given the same part of its room above
  // its least width, rounded so that the parts add up to what there is.
  const std::int64_t totalRoom = preferredWidth_ - leastWidth_;
  const std::int64_t shared = width >= preferredWidth_ ? totalRoom : std::max(width - leastWidth_, 0);
  std::int64_t roomSoFar = 0;
  int sharedSoFar = 0;
  const auto share = [&](int itemRoom) {
    if (totalRoom == 0) return 0;
    roomSoFar += itemRoom;
    const int upTo = static_cast<int>(shared * roomSoFar / totalRoom);
    const int part = upTo - sharedSoFar;
    sharedSoFar = upTo;
    return part;
  };

  int x = 0;
  for (std::size_t index = 0; index < items_.size(); ++index) {
    if (index > 0) x += gap_.leastWidth + share(gap_.preferredWidth - gap_.leastWidth);
    const Item& item = items_[index];
    int itemWidth = item.leastWidth + share(item.preferredWidth - item.leastWidth);
    if (item.stretches && stretching > 0) {
      itemWidth += surplus / stretching + (stretched < surplus % stretching ? 1 : 0);
      ++stretched;
    }
    spans.push_back({x, itemWidth});
    x += itemWidth;
  }
  return spans;
}
