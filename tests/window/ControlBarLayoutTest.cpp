#include <gtest/gtest.h>

#include <vector>

#include "window/controlbar/ControlBarLayout.h"

namespace {

using Span = ControlBarLayout::Span;

// A button, a time text that gives way down to its text, the stretching
// slider and a volume slider that gives way too; 3 to 7 px apart.
ControlBarLayout strip() {
  return ControlBarLayout({{23, 23}, {28, 44}, {108, 108, true}, {56, 78}}, {3, 7});
}

}  // namespace

TEST(ControlBarLayoutTest, TheStripIsAsWideAsItsItemsAndGaps) {
  EXPECT_EQ(strip().leastWidth(), 23 + 28 + 108 + 56 + 3 * 3);
  EXPECT_EQ(strip().preferredWidth(), 23 + 44 + 108 + 78 + 3 * 7);
  // A preferred width below the least one is the least one.
  const ControlBarLayout odd({{30, 10}, {5, 5}}, {4, 2});
  EXPECT_EQ(odd.leastWidth(), 30 + 5 + 4);
  EXPECT_EQ(odd.preferredWidth(), 30 + 5 + 4);
  EXPECT_EQ(ControlBarLayout({}, {3, 7}).arrange(100), std::vector<Span>{});
}

TEST(ControlBarLayoutTest, EachWidthPlacesTheItemsAsWideAsTheyMayBe) {
  struct Case {
    int width;
    std::vector<Span> spans;
  };
  const std::vector<Case> cases = {
      // Room to spare: every item as it prefers, the slider takes the rest.
      {400, {{0, 23}, {30, 44}, {81, 234}, {322, 78}}},
      {274, {{0, 23}, {30, 44}, {81, 108}, {196, 78}}},
      // At the least width everything gives way at once.
      {224, {{0, 23}, {26, 28}, {57, 108}, {168, 56}}},
      // Half way: each item and gap has half its room above its least width.
      {249, {{0, 23}, {28, 36}, {69, 108}, {182, 67}}},
      // Narrower than the least width, nothing gives way any further.
      {100, {{0, 23}, {26, 28}, {57, 108}, {168, 56}}},
  };
  for (const auto& [width, spans] : cases) {
    SCOPED_TRACE(width);
    EXPECT_EQ(strip().arrange(width), spans);
  }
}

TEST(ControlBarLayoutTest, BetweenTheLeastAndThePreferredWidthTheItemsFillTheStripExactly) {
  const ControlBarLayout layout = strip();
  std::vector<Span> previous = layout.arrange(layout.leastWidth());
  for (int width = layout.leastWidth(); width <= layout.preferredWidth() + 20; ++width) {
    SCOPED_TRACE(width);
    const auto spans = layout.arrange(width);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans.back().x + spans.back().width, width) << "the last item ends at the right edge";
    for (std::size_t index = 0; index < spans.size(); ++index) {
      EXPECT_GE(spans[index].width, previous[index].width) << "no item shrinks as the strip grows";
    }
    previous = spans;
  }
}

TEST(ControlBarLayoutTest, SeveralStretchingItemsShareTheSurplus) {
  const ControlBarLayout layout({{10, 10, true}, {10, 10}, {10, 10, true}}, {0, 0});
  EXPECT_EQ(layout.arrange(35), (std::vector<Span>{{0, 13}, {13, 10}, {23, 12}}));
}
