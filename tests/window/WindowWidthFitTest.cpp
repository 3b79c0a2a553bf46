/*
 * Tests WindowWidthFit in three layers: decide(), which says whether a request may be fitted,
 * fittedContentWidth(), which computes the width, and the object that joins them with a delay. In
 * the last layer update() schedules a fit on a manual clock, and when the delay ends the fit reads
 * the window's state again and applies a size through the port. A load is recorded as fitted only
 * once that has happened, so a skipped fit can be tried again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ManualScheduler.h"
#include "window/chrome/WindowWidthFit.h"

namespace {

using namespace std::chrono_literals;
using Decision = WindowWidthFit::Decision;

// A window that reports what the test gives it and records what it was asked.
class FakeWindow final : public WindowSizingPort {
public:
  // An empty state stands for a window that is gone.
  std::optional<WindowSizingState> sizingState() const override { return state; }
  void applyContentSize(ContentSize size) override {
    applied.push_back(size);
    // The applied size becomes the content size, as in a real window, so a later fit starts from
    // it.
    if (state) state->content = size;
  }
  void applyMinimumContentSize(ContentSize size) override { minimum = size; }

  // The height of 430 and the 1270 maximum width are what the expected widths below are worked out
  // from.
  std::optional<WindowSizingState> state = WindowSizingState{{700, 430}, 1270};
  std::vector<ContentSize> applied;
  std::optional<ContentSize> minimum;
};

const Uuid firstLoad = Uuid::random();
const Uuid secondLoad = Uuid::random();
constexpr double wide = 16.0 / 9.0;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();

// Gives the same load as the one playing and as the one the aspect belongs to, which is the normal
// case. The last field says that the request is not for full screen.
WindowWidthFit::Request videoOf(const Uuid& load, double aspect,
                                SidebarVisibility sidebar = SidebarVisibility::hidden) {
  return {load, aspect, load, sidebar, false};
}

struct DecisionCase {
  std::string name;
  WindowWidthFit::Request request;
  // The load fitted last, if there is one. It blocks a request only when it equals the request's
  // own load.
  std::optional<Uuid> fitted;
  Decision expected;
};

class WindowWidthFitDecisionTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(WindowWidthFitDecisionTest, TheConditionsStopInOrder) {
  // decide() gets everything as arguments, so neither a window nor a clock is needed here.
  EXPECT_EQ(WindowWidthFit::decide(GetParam().request, GetParam().fitted), GetParam().expected);
}

// Each case breaks the conditions after its own as well, so that it passes
// only when the conditions are tested in order.
INSTANTIATE_TEST_SUITE_P(
    Conditions, WindowWidthFitDecisionTest,
    testing::Values(
        DecisionCase{"FittedLoadStopsFirst", {firstLoad, notANumber, secondLoad, SidebarVisibility::hidden, true},
                     firstLoad, Decision::alreadyFitted},
        DecisionCase{"AspectOfNoLoad", {firstLoad, 0, std::nullopt, SidebarVisibility::hidden, true}, std::nullopt,
                     Decision::aspectOfAnotherLoad},
        DecisionCase{"AspectOfThePreviousLoad", {secondLoad, wide, firstLoad, SidebarVisibility::hidden, true},
                     firstLoad, Decision::aspectOfAnotherLoad},
        DecisionCase{"ZeroAspect", {firstLoad, 0, firstLoad, SidebarVisibility::hidden, true}, std::nullopt,
                     Decision::aspectUnknown},
        DecisionCase{"NegativeAspect", {firstLoad, -1.5, firstLoad, SidebarVisibility::hidden, true}, secondLoad,
                     Decision::aspectUnknown},
        DecisionCase{"NotANumber", {firstLoad, notANumber, firstLoad, SidebarVisibility::hidden, true},
                     std::nullopt, Decision::aspectUnknown},
        DecisionCase{"InfiniteAspect", {firstLoad, infinite, firstLoad, SidebarVisibility::hidden, false},
                     std::nullopt, Decision::aspectUnknown},
        DecisionCase{"FullScreen", {firstLoad, wide, firstLoad, SidebarVisibility::shown, true}, secondLoad,
                     Decision::fullScreen},
        DecisionCase{"NewLoadWithItsAspect", videoOf(secondLoad, wide), firstLoad, Decision::scheduled}),
    [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

struct WidthCase {
  std::string name;
  double aspect;
  int contentHeight;
  SidebarVisibility sidebar;
  int maximumContentWidth;
  int expected;
};

class WindowWidthFitWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(WindowWidthFitWidthTest, TheWidthFollowsThePicture) {
  const auto& c = GetParam();
  EXPECT_EQ(WindowWidthFit::fittedContentWidth(c.aspect, c.contentHeight, c.sidebar, c.maximumContentWidth),
            c.expected);
}

constexpr auto hidden = SidebarVisibility::hidden;
constexpr auto shown = SidebarVisibility::shown;

// The picture's height is the content's less 34, and the sidebar adds 246. At 430 high, 16:9 gives
// 396 × 16/9 = 704, or 950 beside the sidebar. 4:3 gives 528, and 528 + 246 = 774 is raised to the
// sidebar's minimum of 780. For rounding, 600 × 1.001 = 600.6 becomes 601. Content 20 high leaves
// a negative picture height and ends at the minimum of 520. An aspect of 1e300 must be clamped
// while still a double, because converting such a value to int is undefined.
INSTANTIATE_TEST_SUITE_P(
    Formula, WindowWidthFitWidthTest,
    testing::Values(WidthCase{"WideWithoutSidebar", wide, 430, hidden, 5000, 704},
                    WidthCase{"PortraitKeepsTheNarrowest", 9.0 / 16.0, 430, hidden, 5000, 520},
                    WidthCase{"FourByThree", 4.0 / 3.0, 430, hidden, 5000, 528},
                    WidthCase{"WideBesideTheSidebar", wide, 430, shown, 5000, 950},
                    WidthCase{"PortraitBesideTheSidebar", 9.0 / 16.0, 430, shown, 5000, 780},
                    WidthCase{"FourByThreeBesideTheSidebar", 4.0 / 3.0, 430, shown, 5000, 780},
                    WidthCase{"TallerContent", wide, 600, hidden, 5000, 1006},
                    WidthCase{"RoundsUpFromAboveAHalf", 1.001, 634, hidden, 5000, 601},
                    WidthCase{"RoundsDownBelowAHalf", 1.3334, 434, hidden, 5000, 533},
                    WidthCase{"ContentLowerThanTheBar", 3.0, 20, hidden, 5000, 520},
                    WidthCase{"ClampedToTheMonitor", wide, 600, hidden, 900, 900},
                    WidthCase{"HugeAspectClamped", 1e300, 600, shown, 1270, 1270}),
    [](const testing::TestParamInfo<WidthCase>& info) { return info.param.name; });

class WindowWidthFitTest : public testing::Test {
protected:
  ManualScheduler scheduler_;
  FakeWindow window_;
  // Declared last and so destroyed first, while the scheduler that may hold its pending fit still
  // exists.
  std::unique_ptr<WindowWidthFit> fit_ = std::make_unique<WindowWidthFit>(scheduler_, window_);
};

TEST_F(WindowWidthFitTest, FitsOnce120MillisecondsAfterTheAspectArrives) {
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide)), Decision::scheduled);
  // One millisecond short of the delay, so that together with the next step the test pins it to
  // exactly 120 ms.
  scheduler_.advance(119ms);
  EXPECT_TRUE(window_.applied.empty());
  scheduler_.advance(1ms);
  EXPECT_EQ(window_.applied, (std::vector<ContentSize>{{704, 430}}));
  EXPECT_EQ(fit_->fittedMediaLoadID(), firstLoad);

  // Later updates of the same load (the user resized, the sidebar came) leave
  // the width alone.
  window_.state->content = {900, 430};
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide, shown)), Decision::alreadyFitted);
  // Far past the delay: a fit scheduled by mistake would have run by now and added a second entry.
  scheduler_.advance(1s);
  EXPECT_EQ(window_.applied.size(), 1u);
}

TEST_F(WindowWidthFitTest, ALaterRequestReplacesThePendingOne) {
  fit_->update(videoOf(firstLoad, wide));
  scheduler_.advance(50ms);
  fit_->update(videoOf(secondLoad, 4.0 / 3.0, shown));
  // This is 169 ms after the first request, whose own fit would have been due at 120 ms. Nothing
  // applied shows both that it was dropped and that the delay started again with the second
  // request.
  scheduler_.advance(119ms);
  EXPECT_TRUE(window_.applied.empty());
  scheduler_.advance(1ms);
  // 396 × 4/3 = 528, plus 246 for the sidebar is 774, raised to 780. The first request would have
  // given 704.
  EXPECT_EQ(window_.applied, (std::vector<ContentSize>{{780, 430}}));
  EXPECT_EQ(fit_->fittedMediaLoadID(), secondLoad);
  EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

TEST_F(WindowWidthFitTest, TheSameVideoPlayedAgainIsFittedAgain) {
  fit_->update(videoOf(firstLoad, wide));
  scheduler_.advance(120ms);
  // Moves the width away from 704, as a user's resize would, so the second fit has something to
  // change.
  window_.state->content = {1000, 430};
  // A replayed web page keeps its load: no second fit.
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide)), Decision::alreadyFitted);
  // Played again, the same video is a new load whose first aspect is the old one's.
  EXPECT_EQ(fit_->update({secondLoad, wide, firstLoad, hidden, false}), Decision::aspectOfAnotherLoad);
  // The aspect now comes with the new load's own ID. The refusal before it recorded nothing, so
  // this update can still schedule.
  EXPECT_EQ(fit_->update(videoOf(secondLoad, wide)), Decision::scheduled);
  scheduler_.advance(120ms);
  EXPECT_EQ(window_.applied, (std::vector<ContentSize>{{704, 430}, {704, 430}}));
}

TEST_F(WindowWidthFitTest, TheWindowsOwnFullScreenStopsTheRequest) {
  // The request itself says it is not full screen; the refusal comes from the window's state,
  // which update() consults as well.
  window_.state->isFullScreen = true;
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide)), Decision::fullScreen);
  EXPECT_FALSE(fit_->isFitPending());
  window_.state->isFullScreen = false;
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide)), Decision::scheduled);
  scheduler_.advance(120ms);
  EXPECT_EQ(window_.applied.size(), 1u);
}

struct BusyCase {
  std::string name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing.
  void (*makeBusy)(WindowSizingState&);
};

// Takes WithParamInterface and not TestWithParam, which would bring in testing::Test a second time
// beside the one from WindowWidthFitTest.
class WindowWidthFitBusyTest : public WindowWidthFitTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(WindowWidthFitBusyTest, ABusyWindowIsSkippedAndFittedAtTheNextUpdate) {
  fit_->update(videoOf(firstLoad, wide));
  // The window turns busy after the fit was scheduled, so update() could not have seen it; the
  // state has to be checked again when the delay ends.
  GetParam().makeBusy(*window_.state);
  scheduler_.advance(120ms);
  EXPECT_TRUE(window_.applied.empty());
  // The skipped load must not count as fitted, or the next update would answer alreadyFitted and
  // the video would never get its width.
  EXPECT_EQ(fit_->fittedMediaLoadID(), std::nullopt);

  // Still busy at the next update: nothing yet.
  fit_->update(videoOf(firstLoad, wide));
  // The update's decision is not checked because it differs by case: the full-screen window is
  // refused at once, without waiting for the delay.
  scheduler_.advance(120ms);
  EXPECT_TRUE(window_.applied.empty());

  *window_.state = WindowSizingState{{640, 500}, 1270};
  EXPECT_EQ(fit_->update(videoOf(firstLoad, wide)), Decision::scheduled);
  scheduler_.advance(120ms);
  // The height is the one at the time of the fit, not the 430 of the first request: (500 - 34) ×
  // 16/9 = 828.4, rounded to 828.
  EXPECT_EQ(window_.applied, (std::vector<ContentSize>{{828, 500}}));
}

INSTANTIATE_TEST_SUITE_P(
    States, WindowWidthFitBusyTest,
    testing::Values(BusyCase{"LiveResize", [](WindowSizingState& state) { state.isInLiveResize = true; }},
                    BusyCase{"FullScreen", [](WindowSizingState& state) { state.isFullScreen = true; }},
                    BusyCase{"Maximized", [](WindowSizingState& state) { state.isMaximized = true; }},
                    BusyCase{"Tiled", [](WindowSizingState& state) { state.isTiled = true; }},
                    BusyCase{"OnNoMonitor", [](WindowSizingState& state) { state.maximumContentWidth.reset(); }}),
    [](const testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

TEST_F(WindowWidthFitTest, AWindowGoneBeforeTheFitIsLeftAlone) {
  fit_->update(videoOf(firstLoad, wide));
  // The fit finds no state when the delay ends, and must then neither apply a size nor record the
  // load.
  window_.state.reset();
  scheduler_.advance(120ms);
  EXPECT_TRUE(window_.applied.empty());
  EXPECT_EQ(fit_->fittedMediaLoadID(), std::nullopt);
}

TEST_F(WindowWidthFitTest, ContentNotYetLaidOutCountsAs430High) {
  window_.state->content = {0, 0};
  fit_->update(videoOf(firstLoad, wide));
  scheduler_.advance(120ms);
  EXPECT_EQ(window_.applied, (std::vector<ContentSize>{{704, 430}}));
}

TEST_F(WindowWidthFitTest, DestroyingTheFitCancelsThePendingOne) {
  fit_->update(videoOf(firstLoad, wide));
  EXPECT_EQ(scheduler_.pendingCount(), 1u);
  fit_.reset();
  // Runs the clock past the delay; a callback left in the scheduler would now act on a destroyed
  // object.
  scheduler_.advance(1s);
  EXPECT_TRUE(window_.applied.empty());
}

}  // namespace
