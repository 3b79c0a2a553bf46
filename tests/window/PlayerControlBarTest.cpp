// The control bar in a window, over the real playback model and libmpv
// playing a generated clip, and the real recorder over scripted ports.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "playback/PlayerModel.h"
#include "playback/PlayerTimeText.h"
#include "recording/PlayerRecordingController.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MpvPlayback.h"
#include "support/ScriptedControlBarHost.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/KeyControllers.h"
#include "support/gtk/WidgetScreenshot.h"
#include "window/PlayerKeyboardMonitor.h"
#include "window/controlbar/PlayerControlBar.h"

namespace {

using namespace std::chrono_literals;

// Every widget inside `root`, `root` included, depth first.
void collectWidgets(Gtk::Widget& root, std::vector<Gtk::Widget*>& found) {
  // The parent is added before its children, so the list follows the order in which the widgets
  // appear in the tree.
  found.push_back(&root);
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) collectWidgets(*child, found);
}

std::vector<Gtk::Widget*> widgetsIn(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> found;
  collectWidgets(root, found);
  return found;
}

// A click as the button's own gesture ends one. (GTK's activate() delays
// the click by a quarter second.)
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// The width of `widget`'s box with its padding and border, where GTK's
// get_width() gives its content alone.
int boxWidth(Gtk::Widget& widget) {
  // The bounds are taken in the widget's own coordinates, and half a pixel is added so that the
  // conversion to int rounds instead of cutting off. A failure gives -1, which no expected width
  // equals.
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget.gobj(), widget.gobj(), &bounds)) return -1;
  return static_cast<int>(bounds.size.width + 0.5);
}

bool isInside(Gtk::Widget* widget, Gtk::Widget& ancestor) {
  // GTK does not count a widget as its own ancestor, hence the separate comparison. The widget
  // must not be null here.
  return widget == &ancestor || widget->is_ancestor(ancestor);
}

// Lets `widget`'s frame clock run `count` frames: GTK hands a focus left on
// a hidden widget on at a later frame, not at once.
bool runFrames(Gtk::Widget& widget, int count) {
  int frames = 0;
  const guint tick = widget.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
    ++frames;
    return true;
  });
  const bool ran = runMainLoopUntil([&] { return frames >= count; });
  widget.remove_tick_callback(tick);
  return ran;
}

// Builds the bar over a real model, player and recorder, while the ports for HTTP, files, capture
// and the recording panel are scripted. The bar is a member, not a managed widget, and is declared
// after the objects it is given, so it is destroyed before them.
class PlayerControlBarTest : public ::testing::Test {
protected:
  // The clip is made once and shared, since the tests only read it. GTK is set up first because
  // the suite needs it before any fixture is built.
  static void SetUpTestSuite() {
    gtkTestApplication();
    media = std::make_unique<TemporaryDirectory>();
    clip = makeVideoClip(media->path(), 30, 160, 90);
  }
  // Removes the clip's directory once the last test has run, instead of leaving it to the
  // destruction of static objects.
  static void TearDownTestSuite() { media.reset(); }

  PlayerControlBarTest() {
    // The bar under a player that takes the rest of the window, as in the
    // main window.
    window.set_default_size(700, 300);
    playerArea.set_vexpand(true);
    column.append(playerArea);
    column.append(bar);
    window.set_child(column);
    window.present();
  }
  ~PlayerControlBarTest() override {
    // The column and the bar belong to the fixture, so they are taken out of the window before it
    // is destroyed.
    window.unset_child();
    window.destroy();
  }

  void SetUp() override {
    // The wait is here and not in the constructor because ASSERT macros cannot be used there. When
    // it fails in SetUp, gtest skips the test body.
    ASSERT_TRUE(runMainLoopUntil([&] { return bar.get_mapped() && bar.get_width() > 0; }));
  }

  // Every control that is not part of the recording control is sensitive.
  void expectOnlyTheRecordingControlMayBeInsensitive() {
    for (auto* widget : widgetsIn(bar)) {
      // The recording control is left out together with everything inside it, since it alone is
      // blocked while a recording is being prepared or stopped.
      if (isInside(widget, bar.recordingButton())) continue;
      EXPECT_TRUE(widget->is_sensitive()) << widget->get_css_name() << " " << widget->get_tooltip_text();
    }
  }

  void playClip() {
    model.play(fileUrl(clip), std::nullopt, LiveStream::no);
    // A time beyond 0.3 shows that playback is moving and not merely loaded. The duration is
    // awaited too, because the slider's range and the remaining time depend on it.
    ASSERT_TRUE(runMainLoopUntil([&] { return *model.currentTime > 0.3 && *model.duration > 0; }, playbackTimeout));
  }

  static inline std::unique_ptr<TemporaryDirectory> media;
  static inline std::filesystem::path clip;

  // Neither picture nor sound is put out: the tests look at the bar and at the player's clock, and
  // so need no display surface or sound device for mpv.
  MpvMediaPlayer player{MpvMediaPlayer::Options{"null", "null"}};
  ScriptedHttpClient http;
  ScriptedFileChooser chooser;
  PlayerModel model{{player, http, chooser, Scheduler::main()}};
  ScriptedControlBarHost host;
  ScriptedCaptureProvider captureProvider;
  ScriptedDestinationChooser destinationChooser;
  ScriptedPanel panel;
  PlayerRecordingController recorder{{captureProvider, destinationChooser, panel, Scheduler::main()}};
  TemporaryDirectory recordings;
  PlayerControlBar bar{model, model.player(), host, recorder};
  Gtk::Box playerArea;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Window window;
};

}  // namespace

TEST_F(PlayerControlBarTest, HoldsEveryControlInOrderInAStripOf34Pixels) {
  EXPECT_EQ(bar.get_height(), PlayerControlBar::height);
  // The number is checked next to the constant, so a change of the constant alone is caught too.
  EXPECT_EQ(bar.get_height(), 34);

  std::vector<std::string> tooltips;
  // Walks only the bar's direct children. Items without a tooltip give an empty string, which
  // keeps their place in the comparison.
  for (auto* child = bar.get_first_child(); child; child = child->get_next_sibling()) {
    tooltips.push_back(child->get_tooltip_text());
  }
  const std::vector<std::string> expected = {"Skip back 10 seconds",
                                             "Play",
                                             "Stop",
                                             "Skip forward 10 seconds",
                                             "",
                                             "Show or hide sidebar",
                                             "",
                                             "",
                                             "",
                                             "Mute or unmute",
                                             "",
                                             "",
                                             "Video display mode",
                                             "Enter full screen"};
  EXPECT_EQ(tooltips, expected);
  // The recording control's own entry in the list above is empty, as its tooltip sits on the menu
  // button within it.
  EXPECT_EQ(bar.recordingButton().qualityMenuButton().get_tooltip_text(), "Choose recording quality");
  EXPECT_EQ(boxWidth(bar.skipBackButton()), 23);
  EXPECT_EQ(boxWidth(bar.playPauseButton()), 27);
  EXPECT_EQ(bar.playPauseButton().get_height(), 19);
  EXPECT_EQ(boxWidth(bar.elapsedLabel()), 44);
  EXPECT_EQ(boxWidth(bar.remainingLabel()), 52);
  EXPECT_EQ(boxWidth(bar.volumeSlider()), 78);
  EXPECT_EQ(boxWidth(bar.portraitModeMenu()), 31);
  EXPECT_EQ(boxWidth(bar.recordingButton()), 29);
  // The seek slider takes what the fixed items (the divider with its two
  // margins is 3 wide) and the 13 gaps of 7 leave of the strip's content.
  constexpr int fixedWidths = 6 * 23 + 27 + 3 + 44 + 52 + 78 + 29 + 31;
  // The fixed items add up to 138 + 27 + 3 + 44 + 52 + 78 + 29 + 31 = 402, and the 13 gaps between
  // 14 children to 91. In a strip 700 wide, 16 of it padding, the content is 684 and the slider
  // gets 684 - 402 - 91 = 191.
  EXPECT_EQ(boxWidth(bar.seekSlider()), bar.get_width() - fixedWidths - 13 * 7);
  // get_width() gives the content alone, so the difference to the box is the padding of 8 on
  // either side.
  EXPECT_EQ(boxWidth(bar), bar.get_width() + 2 * 8);

  // Nothing loaded.
  EXPECT_EQ(bar.elapsedLabel().get_text(), "00:00");
  EXPECT_EQ(bar.remainingLabel().get_text(), "\u221200:00");
  // With no duration the upper end is 1 and not 0, so the slider keeps a range to place its knob
  // in.
  EXPECT_EQ(bar.seekSlider().get_adjustment()->get_upper(), 1);
  EXPECT_EQ(bar.seekSlider().get_value(), 0);
  expectOnlyTheRecordingControlMayBeInsensitive();

  // Space and the arrows must keep reaching the player keys.
  for (auto* widget : widgetsIn(bar)) {
    // A click does not move the focus to a slider that cannot be focused at all, while for buttons
    // it is enough that a click leaves the focus where it was.
    if (dynamic_cast<Gtk::Scale*>(widget)) {
      EXPECT_FALSE(widget->get_focusable());
    }
    // Buttons are found by type or by the name of their CSS node, so one that sits inside a
    // compound control is checked as well.
    if (dynamic_cast<Gtk::Button*>(widget) || widget->get_css_name() == "button") {
      EXPECT_FALSE(widget->get_focus_on_click()) << widget->get_tooltip_text();
    }
  }
}

TEST_F(PlayerControlBarTest, TheButtonsAndTheVolumeDriveTheRealPlayer) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  EXPECT_EQ(bar.playPauseButton().iconName(), "media-playback-pause-symbolic");
  EXPECT_EQ(bar.playPauseButton().get_tooltip_text(), "Pause");
  // The range follows the duration that the player reports for the clip of 30 seconds, which need
  // not be exact, hence the tolerance.
  EXPECT_NEAR(bar.seekSlider().get_adjustment()->get_upper(), 30, 0.2);
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(*model.currentTime));

  click(bar.playPauseButton());
  // The model changes within the click, whereas the player's rate is reported later and has to be
  // awaited. The same holds for resuming below.
  EXPECT_FALSE(*model.isPlaying);
  ASSERT_TRUE(runMainLoopUntil([&] { return player.rate() == 0; }));
  EXPECT_EQ(bar.playPauseButton().iconName(), "media-playback-start-symbolic");
  EXPECT_EQ(bar.playPauseButton().get_tooltip_text(), "Play");
  // A direct write to the knob outside a drag moves nothing in the player.
  const double pausedAt = *model.currentTime;
  bar.seekSlider().set_value(20);
  runMainLoopUntil([] { return false; }, 300ms);
  EXPECT_NEAR(player.currentTime(), pausedAt, 0.05);

  click(bar.skipForwardButton());
  // A skip of 10 seconds must land past 9.5, which leaves room for an inexact seek. The skip back
  // is then checked to within half a second of the start.
  ASSERT_TRUE(runMainLoopUntil([&] { return *model.currentTime > pausedAt + 9.5; }));
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(*model.currentTime));
  EXPECT_EQ(bar.remainingLabel().get_text().raw(), PlayerTimeText::remaining(*model.currentTime, *model.duration));
  EXPECT_NEAR(bar.seekSlider().get_value(), *model.currentTime, 0.01) << "the knob follows the model";
  click(bar.skipBackButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return *model.currentTime < pausedAt + 0.5; }));

  click(bar.playPauseButton());
  EXPECT_TRUE(*model.isPlaying);
  ASSERT_TRUE(runMainLoopUntil([&] { return player.rate() > 0; }));

  click(bar.muteButton());
  EXPECT_TRUE(*model.isMuted);
  EXPECT_EQ(bar.muteButton().iconName(), "audio-volume-muted-symbolic");
  click(bar.muteButton());
  EXPECT_FALSE(*model.isMuted);
  EXPECT_EQ(bar.muteButton().iconName(), "audio-volume-high-symbolic");

  bar.volumeSlider().set_value(0.25);
  // The volume slider, unlike the seek slider, writes to the model on every change of its value,
  // with no drag needed.
  EXPECT_DOUBLE_EQ(*model.volume, 0.25);
  bar.volumeSlider().set_value(0);
  EXPECT_DOUBLE_EQ(*model.volume, 0);
  // Mute was switched off just before, so it is the volume of 0 that sets it here, and the
  // button's icon follows.
  EXPECT_TRUE(*model.isMuted) << "a volume of 0 mutes";
  EXPECT_EQ(bar.muteButton().iconName(), "audio-volume-muted-symbolic");
  // The model's own changes move the knob.
  model.setVolume(0.6);
  EXPECT_DOUBLE_EQ(bar.volumeSlider().get_value(), 0.6);
  expectOnlyTheRecordingControlMayBeInsensitive();

  click(bar.stopButton());
  EXPECT_FALSE(*model.isPlaying);
  // Stop unloads the clip and does not just pause it, so the labels and the slider return to what
  // they show with nothing loaded.
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_EQ(bar.elapsedLabel().get_text(), "00:00");
  EXPECT_EQ(bar.remainingLabel().get_text(), "\u221200:00");
  EXPECT_EQ(bar.seekSlider().get_adjustment()->get_upper(), 1);
  EXPECT_EQ(bar.seekSlider().get_value(), 0);
  expectOnlyTheRecordingControlMayBeInsensitive();
}

// A clip's last picture starts a frame before its end, and its sound may
// run a little past it; once the clip has played out, the elapsed time is
// its whole length either way.
TEST_F(PlayerControlBarTest, AClipPlayedToItsEndShowsItsWholeLengthAsElapsed) {
  struct Case {
    std::filesystem::path clip;
    double seekTo;
    const char* elapsed;
  };
  for (const Case& played : {Case{makeColourClip(recordings.path(), 3, 64, 48, "green"), 2, "00:03"},
                             Case{clip, 28.5, "00:30"}}) {
    SCOPED_TRACE(played.clip.filename().string());
    model.play(fileUrl(played.clip), std::nullopt, LiveStream::no);
    ASSERT_TRUE(runMainLoopUntil([&] { return *model.isPlaying && *model.duration > 0; }, playbackTimeout));
    player.seek(played.seekTo);
    ASSERT_TRUE(runMainLoopUntil([&] { return !*model.isPlaying; }, playbackTimeout));
    EXPECT_DOUBLE_EQ(*model.currentTime, *model.duration);
    EXPECT_EQ(bar.elapsedLabel().get_text(), played.elapsed);
    EXPECT_EQ(bar.remainingLabel().get_text(), "\u221200:00");
    EXPECT_DOUBLE_EQ(bar.seekSlider().get_value(), bar.seekSlider().get_adjustment()->get_upper());
    EXPECT_EQ(bar.playPauseButton().get_tooltip_text(), "Play");
  }
}

// In a two-hour video a tick of the model moves the knob by a small part of
// a pixel; the knob, and so the window, is redrawn only once it would move.
TEST_F(PlayerControlBarTest, TheKnobMovesOnlyWhenItWouldMoveByHalfAPixel) {
  // The width is a divisor below, so the slider must have been laid out first.
  ASSERT_TRUE(runMainLoopUntil([&] { return bar.seekSlider().get_width() > 0; }));
  // The model's values are written directly and nothing is loaded, so no tick of a player
  // interferes with them.
  model.duration.set(7200);
  model.currentTime.set(100);
  EXPECT_DOUBLE_EQ(bar.seekSlider().get_value(), 100);
  // One pixel stands for the duration divided by the width. For a slider 180 wide, half a pixel is
  // 7200 / 180 / 2 = 20 seconds, so a time of 118 leaves the knob at 100 and 122 moves it.
  const double halfPixel = 7200.0 / bar.seekSlider().get_width() / 2;
  model.currentTime.set(100 + halfPixel * 0.9);
  EXPECT_DOUBLE_EQ(bar.seekSlider().get_value(), 100);
  EXPECT_EQ(bar.elapsedLabel().get_text().raw(), PlayerTimeText::time(*model.currentTime)) << "the text still follows";
  // The distance counts from where the knob stands, not from the last tick. This step is only a
  // fifth of half a pixel, yet it moves the knob, so small ticks add up and are not lost.
  model.currentTime.set(100 + halfPixel * 1.1);
  EXPECT_DOUBLE_EQ(bar.seekSlider().get_value(), 100 + halfPixel * 1.1);
}

TEST_F(PlayerControlBarTest, TheSidebarSwitchShowsTheHostsFlagAndAsksTheHostToFlipIt) {
  EXPECT_FALSE(bar.sidebarButton().has_css_class("selected"));
  // The bar does not flip the flag itself. It asks the host, and the highlight comes from the
  // host's flag, which is why the count and the class are checked separately.
  click(bar.sidebarButton());
  EXPECT_EQ(host.sidebarToggles, 1);
  EXPECT_TRUE(bar.sidebarButton().has_css_class("selected"));
  // Opened or closed by other means, the switch follows.
  host.sidebarShown().set(false);
  EXPECT_FALSE(bar.sidebarButton().has_css_class("selected"));
}

// The theme's buttons paint a gradient over any background colour: the bar's
// buttons must show their own translucent plates, and the sidebar switch its
// dark fill while the sidebar is shown.
TEST_F(PlayerControlBarTest, TheButtonsDrawTheirOwnPlatesAndTheSidebarSwitchItsSelectedFill) {
  struct Plate {
    const char* name;
    PlayerControlButton& button;
    bool sidebarShown;
    int alpha;  // of the plate's fill, out of 255
    int lightness;  // its colour, out of 255
  };
  for (const Plate& plate : {Plate{"skip back", bar.skipBackButton(), false, 107, 255},
                             Plate{"play", bar.playPauseButton(), false, 107, 255},
                             Plate{"sidebar switch off", bar.sidebarButton(), false, 107, 255},
                             Plate{"sidebar switch on", bar.sidebarButton(), true, 33, 0}}) {
    SCOPED_TRACE(plate.name);
    host.sidebarShown().set(plate.sidebarShown);
    runMainLoopUntil([] { return false; }, 100ms);
    const WidgetScreenshot shot(plate.button);
    // Left of the symbol, clear of the outline along the edge.
    const WidgetScreenshot::Color pixel = shot.colorAt(3, plate.button.get_height() / 2);
    EXPECT_NEAR(pixel.alpha, plate.alpha, 4);
    const int lightness = pixel.alpha > 0 ? pixel.red * 255 / pixel.alpha : -1;
    EXPECT_NEAR(lightness, plate.lightness, 12);
    EXPECT_NEAR(pixel.green, pixel.red, 2);
    EXPECT_NEAR(pixel.blue, pixel.red, 2);
  }
}

TEST_F(PlayerControlBarTest, TheDisplayModeMenuShowsTheCurrentModeAndHandsTheChoiceToTheHost) {
  PortraitModeMenu& menu = bar.portraitModeMenu();
  PlainPopoverMenu& items = menu.menu();
  // The table below relies on this count and this order, as each row's index is also the index of
  // its menu item.
  ASSERT_EQ(items.itemCount(), 5u);
  const std::vector<std::string> texts = {"Normal", "Portrait Fill", "Portrait Rotate 90\u00B0", "Manual Reframe",
                                          "Smart Reframe"};
  for (std::size_t index = 0; index < texts.size(); ++index) EXPECT_EQ(items.itemText(index), texts[index]);

  // The icon on the menu's label and the one on the item are held apart because they differ for
  // the normal mode. For the other four they are the same.
  struct Shown {
    PortraitDisplayMode mode;
    const char* label;
    const char* ownItemIcon;
  };
  const std::vector<Shown> table = {
      {PortraitDisplayMode::normal, "velmora-rectangle-portrait-symbolic", "velmora-rectangle-symbolic"},
      {PortraitDisplayMode::fill, "velmora-rectangle-portrait-fill-symbolic",
       "velmora-rectangle-portrait-fill-symbolic"},
      {PortraitDisplayMode::rotate, "object-rotate-right-symbolic", "object-rotate-right-symbolic"},
      {PortraitDisplayMode::manual, "velmora-hand-draw-symbolic", "velmora-hand-draw-symbolic"},
      {PortraitDisplayMode::smart, "velmora-viewfinder-symbolic", "velmora-viewfinder-symbolic"}};
  for (std::size_t chosen = 0; chosen < table.size(); ++chosen) {
    SCOPED_TRACE(texts[chosen]);
    // Shown again in each round, so that the check further down can tell a sidebar that was closed
    // from one that was never open.
    host.sidebarShown().set(true);
    menu.popup();
    click(items.itemButton(chosen));
    EXPECT_EQ(host.selectedModes.back(), table[chosen].mode);
    EXPECT_FALSE(items.get_visible()) << "the menu closes on a choice";
    EXPECT_EQ(menu.labelIcon(), table[chosen].label);
    // The class marks each mode but normal, so its removal would show only if a portrait mode came
    // before normal; here normal comes first.
    EXPECT_EQ(menu.has_css_class("portrait"), table[chosen].mode != PortraitDisplayMode::normal);
    // Normal leaves the sidebar open, and the four portrait modes close it.
    EXPECT_EQ(*host.sidebarShown(), table[chosen].mode == PortraitDisplayMode::normal);
    for (std::size_t index = 0; index < table.size(); ++index) {
      // The checkmark takes the place of the chosen item's own icon. An item chosen in an earlier
      // round must have its icon back, so the whole menu is compared each time.
      EXPECT_EQ(items.itemIcon(index),
                index == chosen ? PortraitModeMenu::checkmarkIconName : table[index].ownItemIcon);
    }
  }
}

TEST_F(PlayerControlBarTest, PlainMenuTextsKeepTheirUnderscores) {
  PlainPopoverMenu menu;
  // With mnemonics on, GTK would drop the underscore and underline the H. The text is therefore
  // checked both through the menu and on the label that draws it.
  menu.addItem("object-select-symbolic", "Sport_HD", [] {});
  EXPECT_EQ(menu.itemText(0), "Sport_HD");
  // The label is the last child of the button's content, after the icon.
  auto* label = dynamic_cast<Gtk::Label*>(menu.itemButton(0).get_child()->get_last_child());
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->get_use_underline());
  EXPECT_FALSE(label->get_use_markup());
}

TEST_F(PlayerControlBarTest, TheRecordingControlGoesFromTheQualityMenuToASpinnerToStop) {
  RecordingButton& control = bar.recordingButton();
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::menuPage);
  EXPECT_TRUE(control.is_sensitive());
  PlainPopoverMenu& qualities = control.qualityMenu();
  ASSERT_EQ(qualities.itemCount(), 2u);
  EXPECT_EQ(qualities.itemText(0), "Normal Recording");
  EXPECT_EQ(qualities.itemText(1), "HD Recording (1080p)");

  control.qualityMenuButton().popup();
  // Item 1 is the HD quality, which must reach the capture provider as `hd` further down.
  click(qualities.itemButton(1));
  EXPECT_FALSE(qualities.get_visible());
  ASSERT_TRUE(destinationChooser.isAsking());
  destinationChooser.answer(RecordingDestinationChooser::Choice{recordings / "bar.mp4", ""});

  // Reached within the answer to the chooser. The capture starts on later turns of the main loop,
  // so the spinner can be checked before that.
  ASSERT_EQ(*recorder.state, PlayerRecordingState::preparing);
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::preparingPage);
  EXPECT_TRUE(control.spinner().get_spinning());
  EXPECT_FALSE(control.is_sensitive());
  expectOnlyTheRecordingControlMayBeInsensitive();

  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::recording; }, 60s));
  // Compares the whole list, so a second preparation would fail as well as a wrong quality.
  EXPECT_EQ(captureProvider.preparedQualities, std::vector{PlayerRecordingQuality::hd});
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::stopPage);
  EXPECT_FALSE(control.spinner().get_spinning());
  EXPECT_TRUE(control.is_sensitive());
  EXPECT_EQ(control.stopButton().get_tooltip_text(), "Stop Recording");
  // The scripted capture makes no frames by itself, so some are delivered for the recording to
  // hold before it is stopped.
  captureProvider.captures.back()->deliverFrames(10);

  click(control.stopButton());
  ASSERT_EQ(*recorder.state, PlayerRecordingState::stopping);
  // Stopping keeps the stop page and only makes it insensitive. The menu returns when the recorder
  // is idle.
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::stopPage);
  EXPECT_FALSE(control.is_sensitive()) << "a second stop is impossible";
  expectOnlyTheRecordingControlMayBeInsensitive();

  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::idle; }, 60s));
  EXPECT_EQ(*recorder.lastSavedURL, recordings / "bar.mp4") << recorder.errorMessage->value_or("");
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::menuPage);
  EXPECT_TRUE(control.is_sensitive());
}

TEST_F(PlayerControlBarTest, AnOpenQualityMenuClosesWhenTheRecorderLeavesIdle) {
  RecordingButton& control = bar.recordingButton();
  control.qualityMenuButton().popup();
  // Makes sure that the menu is really open, or its being closed below would prove nothing.
  ASSERT_TRUE(control.qualityMenu().get_visible());
  // The recording panel's own start path, as the menu is looked at.
  recorder.toggleRecording(PlayerRecordingQuality::normal);
  destinationChooser.answer(RecordingDestinationChooser::Choice{recordings / "open.mp4", ""});
  EXPECT_EQ(control.get_visible_child_name(), RecordingButton::preparingPage);
  EXPECT_FALSE(control.qualityMenu().get_visible());

  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::recording; }, 60s));
  // A quality chosen from a menu opened before stops the recording instead
  // of starting a second one.
  click(control.qualityMenu().itemButton(0));
  EXPECT_EQ(*recorder.state, PlayerRecordingState::stopping);
  // No destination is asked for, so the click did not start a new recording on its way.
  EXPECT_FALSE(destinationChooser.isAsking());
  // Lets the recorder finish its file before the fixture and the directory it writes to are taken
  // down.
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::idle; }, 60s));
}

// The recording control swaps its pages under a focus the toolkit would hand
// on to the next control (Stop, once it shows): it is let go instead, and
// Space goes on toggling playback while the recording runs.
TEST_F(PlayerControlBarTest, TheRecordingControlsSwapsMoveNoFocusAndSpaceStillPauses) {
  constexpr guint spaceKeycode = 65;
  PlayerKeyboardMonitor::install(window, model);
  const auto keys = controllersNamed(window, PlayerKeyboardMonitor::keyControllerName);
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(playClip());
  RecordingButton& control = bar.recordingButton();
  window.unset_focus();

  // A choice in the quality menu leaves the focus on the menu's button.
  control.qualityMenuButton().popup();
  click(control.qualityMenu().itemButton(0));
  ASSERT_TRUE(runFrames(window, 3));
  ASSERT_TRUE(destinationChooser.isAsking());
  ASSERT_TRUE(isInside(window.get_focus(), control.qualityMenuButton()));
  destinationChooser.answer(RecordingDestinationChooser::Choice{recordings / "focus.mp4", ""});
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::recording; }, 60s));
  ASSERT_TRUE(runFrames(window, 3));
  EXPECT_EQ(window.get_focus(), nullptr) << "the swaps moved the focus to " << window.get_focus()->get_css_name();

  EXPECT_TRUE(pressKey(keys.front(), GDK_KEY_space, spaceKeycode));
  releaseKey(keys.front(), GDK_KEY_space, spaceKeycode);
  EXPECT_FALSE(*model.isPlaying);
  EXPECT_EQ(*recorder.state, PlayerRecordingState::recording);
  captureProvider.captures.back()->deliverFrames(10);

  // Back from Stop to the menu, a focus on Stop goes nowhere either.
  control.stopButton().grab_focus();
  ASSERT_EQ(window.get_focus(), &control.stopButton());
  click(control.stopButton());
  ASSERT_TRUE(runMainLoopUntil([&] { return *recorder.state == PlayerRecordingState::idle; }, 60s));
  ASSERT_TRUE(runFrames(window, 3));
  EXPECT_EQ(window.get_focus(), nullptr);
  EXPECT_TRUE(pressKey(keys.front(), GDK_KEY_space, spaceKeycode));
  releaseKey(keys.front(), GDK_KEY_space, spaceKeycode);
  EXPECT_TRUE(*model.isPlaying);
}
