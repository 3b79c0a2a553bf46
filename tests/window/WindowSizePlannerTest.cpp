/*
 * Checks WindowSizePlanner::plan() by comparing the whole plan, the minimum size together with the
 * optional resize, so a stray resize fails a case as much as a missing one. The table covers the
 * sidebar's widening with the initial size already claimed. The single tests after it start from
 * an unclaimed flag and follow how plan() uses it up.
 */
#include <gtest/gtest.h>

#include <string>

#include "window/chrome/WindowSizePlanner.h"

namespace {

constexpr auto hidden = SidebarVisibility::hidden;
constexpr auto shown = SidebarVisibility::shown;

struct PlanCase {
  std::string name;
  SidebarVisibility sidebar;
  WindowSizingState window;
  WindowSizePlan expected;
};

class WindowSizePlannerTest : public testing::TestWithParam<PlanCase> {};

TEST_P(WindowSizePlannerTest, TheMinimumFollowsTheSidebarAndTheSidebarWidens) {
  WindowSizePlanner::InitialSize initialSizeGiven;
  // An unclaimed flag would put the 700 × 430 initial size in the plan, and the widening under
  // test would not show.
  initialSizeGiven.claim();
  EXPECT_EQ(WindowSizePlanner::plan(GetParam().sidebar, GetParam().window, initialSizeGiven), GetParam().expected);
}

// The minimum is 520 wide without the sidebar and 780 with it, 360 high in both. Widening raises
// 700 × 400 to 780 × 430, but 700 × 600 only to 780 × 600: a height above 430 is kept. At exactly
// 780 wide no resize is planned.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowSizePlannerTest,
    testing::Values(PlanCase{"WithoutSidebar", hidden, {{600, 400}, 1270}, {ContentSize{520, 360}, std::nullopt}},
                    PlanCase{"SidebarWidensLowContent", shown, {{700, 400}, 1270},
                             {ContentSize{780, 360}, ContentSize{780, 430}}},
                    PlanCase{"SidebarKeepsTheHeight", shown, {{700, 600}, 1270},
                             {ContentSize{780, 360}, ContentSize{780, 600}}},
                    PlanCase{"SidebarInWideContent", shown, {{900, 500}, 1270}, {ContentSize{780, 360}, std::nullopt}},
                    PlanCase{"SidebarInContentExactlyWide", shown, {{780, 400}, 1270},
                             {ContentSize{780, 360}, std::nullopt}},
                    PlanCase{"ContentNotLaidOut", shown, {{0, 0}, std::nullopt},
                             {ContentSize{780, 360}, ContentSize{780, 430}}},
                    PlanCase{"NothingDuringALiveResize", shown, {{700, 400}, 1270, true}, {}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

// The empty plan during a live resize must leave the flag unclaimed, or the window would never get
// its initial size once the resize ends.
TEST(WindowSizePlannerInitialSizeTest, TheFirstConfigurationOutsideAResizeGetsTheInitialSizeOnce) {
  WindowSizePlanner::InitialSize initialSize;
  const WindowSizingState resizing{{1000, 600}, 1270, true};
  EXPECT_EQ(WindowSizePlanner::plan(hidden, resizing, initialSize), WindowSizePlan{});

  const WindowSizingState settled{{1000, 600}, 1270};
  EXPECT_EQ(WindowSizePlanner::plan(hidden, settled, initialSize),
            (WindowSizePlan{ContentSize{520, 360}, ContentSize{700, 430}}));
  EXPECT_EQ(WindowSizePlanner::plan(hidden, settled, initialSize), (WindowSizePlan{ContentSize{520, 360}, std::nullopt}));
}

// Content 600 wide is below the sidebar's 780, yet the planned resize is 700 × 430, while the
// minimum in the same plan is already 780.
TEST(WindowSizePlannerInitialSizeTest, TheInitialSizeWinsOverTheWidening) {
  WindowSizePlanner::InitialSize initialSize;
  EXPECT_EQ(WindowSizePlanner::plan(shown, {{600, 400}, 1270}, initialSize),
            (WindowSizePlan{ContentSize{780, 360}, ContentSize{700, 430}}));
}

TEST(WindowSizePlannerInitialSizeTest, TheProcessHasOneFlag) {
  // Compares addresses, since two separate flags could hold equal values.
  EXPECT_EQ(&WindowSizePlanner::InitialSize::process(), &WindowSizePlanner::InitialSize::process());
}

}  // namespace
