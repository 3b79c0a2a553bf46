/*
 * Drives a WindowTitleSetter on a real GTK window through update(), handing it a whole new
 * configuration each time, and reads the results back from the header bar, the title label, the
 * button and the content's laid-out size. Sizes settle only after both the test's scheduler and
 * GTK's main loop have run, so the size tests wait for them instead of reading them straight after
 * update().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/chrome/WindowTitleSetter.h"

namespace {

using namespace std::chrono_literals;

// A window configured by the setter as the main window is, on the test's
// clock and with an initial-size flag of the test's own.
class WindowTitleSetterTest : public testing::Test {
protected:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();

  WindowTitleSetterTest() { window_.set_child(content_); }
  // The setter goes before the window is hidden, so it is no longer there to react to the hiding,
  // and the window and content it was built on still exist while it is destroyed.
  ~WindowTitleSetterTest() override {
    setter_.reset();
    window_.hide();
  }

  // Leaves the action, the sidebar and the video aspect at their defaults; a test sets just what
  // it is about. The load is the same in each configuration of one test, so repeated updates do
  // not look like new media.
  WindowTitleSetter::Configuration configuration(std::string title = "Velmora") const {
    WindowTitleSetter::Configuration configuration;
    configuration.title = std::move(title);
    configuration.mediaLoadID = load_;
    return configuration;
  }

  // Work put on the manual scheduler runs only when told to, so each pass of the main loop runs
  // what is due before it looks at the size. Returns false if the size is not reached in time.
  bool contentBecomes(ContentSize size) {
    return runMainLoopUntil([&] {
      scheduler_.runPending();
      return content_.get_width() == size.width && content_.get_height() == size.height;
    });
  }

  // Emits the signal directly, so the button need not be shown or have the pointer over it.
  static void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

  // The members up to the content come before the setter because its initializer takes references
  // to them; members are built in this order and destroyed in reverse.
  ManualScheduler scheduler_;
  // The process-wide flag would be used up by the first test that shows a window, and later ones
  // would not open at 700 × 430.
  WindowSizePlanner::InitialSize initialSize_;
  Gtk::Window window_;
  Gtk::Box content_;
  std::unique_ptr<WindowTitleSetter> setter_ =
      std::make_unique<WindowTitleSetter>(window_, content_, scheduler_, initialSize_);
  const Uuid load_ = Uuid::random();
};

TEST_F(WindowTitleSetterTest, TheTitleIsPlainText) {
  // Holds a tag pair, an ampersand and underscores: markup parsing would drop the tags, and
  // mnemonic parsing would take an underscore.
  const std::string title = "<b>News</b> & _Sport_ HD";
  setter_->update(configuration(title));
  EXPECT_EQ(window_.get_titlebar(), &setter_->headerBar());
  EXPECT_EQ(window_.get_title().raw(), title);
  EXPECT_EQ(setter_->titleLabel().get_text().raw(), title);
  // What the label lays out is the text itself: no markup taken, no mnemonic.
  EXPECT_EQ(setter_->titleLabel().get_layout()->get_text().raw(), title);
  EXPECT_EQ(setter_->titleLabel().get_ellipsize(), Pango::EllipsizeMode::MIDDLE);

  setter_->update(configuration(""));
  EXPECT_EQ(setter_->titleLabel().get_text(), "");
}

// Both actions append to one string, so the result also shows that the second update replaced the
// first action and did not add a second handler.
TEST_F(WindowTitleSetterTest, TheGlobeRunsTheLatestAction) {
  std::string ran;
  auto first = configuration();
  first.openV3E8Vadazoz = [&] { ran += "first "; };
  setter_->update(first);
  auto second = configuration();
  second.openV3E8Vadazoz = [&] { ran += "second "; };
  setter_->update(second);
  click(setter_->finderButton());
  EXPECT_EQ(ran, "second ");

  EXPECT_EQ(setter_->finderButton().get_tooltip_text(), "D3O8 Zodova Vavivo");
  EXPECT_EQ(setter_->finderButton().get_icon_name(), "web-browser-symbolic");
}

TEST_F(WindowTitleSetterTest, AnActionMayReplaceItselfWhileItRuns) {
  int runs = 0;
  auto replacing = configuration();
  // The update inside the action replaces the callable that is running at that moment. The new
  // configuration has no action, so the second click must do nothing and the count stays at 1.
  replacing.openV3E8Vadazoz = [&] {
    ++runs;
    setter_->update(configuration());
  };
  setter_->update(replacing);
  click(setter_->finderButton());
  click(setter_->finderButton());
  EXPECT_EQ(runs, 1);
}

TEST_F(WindowTitleSetterTest, TheGlobeButtonIs28By22) {
  setter_->update(configuration());
  window_.present();
  // A widget's width is 0 until its first layout, so the exact size is read only after that.
  ASSERT_TRUE(runMainLoopUntil([&] { return setter_->finderButton().get_width() > 0; }));
  EXPECT_EQ(setter_->finderButton().get_width(), 28);
  EXPECT_EQ(setter_->finderButton().get_height(), 22);
}

TEST_F(WindowTitleSetterTest, TheWindowOpensAtItsInitialSizeAndFitsItsWidthToTheVideo) {
  setter_->update(configuration());
  window_.present();
  ASSERT_TRUE(contentBecomes({700, 430})) << content_.get_width() << " × " << content_.get_height();

  // A 2:1 picture in content 430 high: (430 - 34) × 2 wide.
  auto video = configuration("Clip");
  // The aspect counts only with the load it was measured for; the ID set next matches mediaLoadID,
  // otherwise the fit would be refused as the aspect of another load.
  video.videoAspectRatio = 2.0;
  video.videoAspectMediaLoadID = load_;
  setter_->update(video);
  scheduler_.advance(WindowWidthFit::delay);
  EXPECT_TRUE(contentBecomes({792, 430})) << content_.get_width() << " × " << content_.get_height();
  EXPECT_EQ(setter_->widthFit().fittedMediaLoadID(), load_);
}

TEST_F(WindowTitleSetterTest, ShowingTheSidebarWidensNarrowContent) {
  setter_->update(configuration());
  window_.present();
  ASSERT_TRUE(contentBecomes({700, 430}));
  // Someone else's resize is long over.
  scheduler_.advance(1s);
  // The first update has already used the initial size, so this one can plan the widening from 700
  // to 780.
  auto withSidebar = configuration();
  withSidebar.sidebar = SidebarVisibility::shown;
  setter_->update(withSidebar);
  EXPECT_TRUE(contentBecomes({780, 430})) << content_.get_width() << " × " << content_.get_height();
  int width = 0;
  int height = 0;
  // The size request carries the minimum, 780 × 360, which is separate from the 780 × 430 the
  // content actually has.
  content_.get_size_request(width, height);
  EXPECT_EQ(width, 780);
  EXPECT_EQ(height, 360);
}

TEST_F(WindowTitleSetterTest, OutsideFullScreenTheHeaderBarStaysForARecording) {
  setter_->update(configuration());
  window_.present();
  // The window is not full screen here, so the request to hide must leave the bar visible, and
  // taking the request back must not change that either.
  setter_->setHiddenForRecording(true);
  EXPECT_TRUE(setter_->headerBar().get_visible());
  setter_->setHiddenForRecording(false);
  EXPECT_TRUE(setter_->headerBar().get_visible());
}

}  // namespace
