#pragma once

#include <vector>

// How a one-line strip of controls shares its width. Each item and each gap
// between two items has a least and a preferred width; one item may stretch.
// Given its preferred widths or more, the strip shows every item and gap at
// its preferred width and the stretching item takes the rest. Narrower, every
// item and gap gives up the same share of what it has above its least width,
// so the strip stays whole down to the sum of the least widths. Display-free.
class ControlBarLayout {
public:
  struct Item {
    int leastWidth = 0;
    int preferredWidth = 0;
    bool stretches = false;
  };
  struct Gap {
    int leastWidth = 0;
    int preferredWidth = 0;
  };
  // Where an item lies from the strip's left edge.
  struct Span {
    int x = 0;
    int width = 0;

    bool operator==(const Span&) const = default;
  };

  ControlBarLayout(std::vector<Item> items, Gap gap);

  int leastWidth() const { return leastWidth_; }
  int preferredWidth() const { return preferredWidth_; }
  // One span per item, in order. Below the least width every item keeps its
  // least width and the strip runs past the right edge.
  std::vector<Span> arrange(int width) const;

private:
  std::vector<Item> items_;
  Gap gap_;
  int leastWidth_ = 0;
  int preferredWidth_ = 0;
};
