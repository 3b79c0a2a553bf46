/*
 * Checks how key presses and pointer motion on a window reach a player model. The first test calls
 * the translation function directly, while the others share a fixture that installs the monitor on
 * a real GTK window with a model already playing. Those look the installed controllers up by name,
 * emit GTK signals on them, and read the effect back from the model, the scripted player or the
 * notification center. A key has to be released before pressing it again counts as a new press, so
 * the order of emissions matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "support/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedMediaPlayer.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "support/gtk/NamedControllers.h"
#include "window/PlayerKeyboardMonitor.h"

namespace {

// Hardware keycodes of a PC keyboard under X; any distinct numbers would do.
constexpr guint spaceKeycode = 65;
constexpr guint rightKeycode = 114;
constexpr guint kKeycode = 45;

// GTK 4 offers no public way to inject input, so the tests emit the
// controllers' own signals, as the toolkit does for a real key.
bool press(GtkEventController* keys, guint keyval, guint keycode, GdkModifierType state = GdkModifierType(0)) {
  // The emission writes its result through the last variadic argument as a gboolean, which is an
  // int, so a plain bool here would be overrun.
  gboolean handled = FALSE;
  g_signal_emit_by_name(keys, "key-pressed", keyval, keycode, state, &handled);
  return handled;
}

// This signal has no return value, so no result pointer is passed. Leaving a release out makes the
// next press of the same key look like keyboard repeat.
void release(GtkEventController* keys, guint keyval, guint keycode) {
  g_signal_emit_by_name(keys, "key-released", keyval, keycode, GdkModifierType(0));
}

class PlayerKeyboardMonitorTest : public ::testing::Test {
protected:
  // Playback starts here, so in the tests a space that gets through shows as isPlaying turning
  // false, and one that is left alone keeps it true.
  PlayerKeyboardMonitorTest() {
    window.set_application(application);
    window.set_title("Velmora");
    window.present();
    PlayerKeyboardMonitor::install(window, model);
    model.play(*Url::parse("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  }

  // Gives null both when the controller is missing and when there is more than one, so callers
  // assert on the result before emitting anything.
  GtkEventController* keys() {
    auto found = controllersNamed(window, PlayerKeyboardMonitor::keyControllerName);
    return found.size() == 1 ? found.front() : nullptr;
  }

  // Members are destroyed in reverse order: the window and its controllers go first, then the
  // model, and only then the scripted parts the model was built from.
  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  ManualScheduler scheduler;
  ScriptedMediaPlayer player;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser{scheduler};
  PlayerModel model{{player, http, chooser, scheduler}};
  Gtk::Window window;
};

}  // namespace

// The key symbol decides first and the hardware code is a fallback for non-Latin letters. A k
// symbol with code 55 is still k, and Cyrillic el on code 45 becomes k, but a Latin t on code 45
// stays other. Ctrl maps to command, Super to control and Alt to option, while lock, button, Meta
// and Hyper bits are dropped. Keypad arrows and keypad space are not the player's keys.
TEST(PlayerKeyboardTranslationTest, KeysAndModifiersBecomePlayerTerms) {
  // Hardware codes as XKB numbers them: 45 is the K key of a US keyboard.
  constexpr guint kKey = 45;
  // The neighbouring key shows that a Cyrillic letter alone is not enough: with code 46 the result
  // is other.
  constexpr guint lKey = 46;
  struct Case {
    const char* name;
    guint keyval;
    guint keycode;
    GdkModifierType state;
    PlayerKey key;
    PlayerKeyModifiers modifiers;
  } cases[] = {
      {"space", GDK_KEY_space, 65, GdkModifierType(0), PlayerKey::space, {}},
      {"k", GDK_KEY_k, kKey, GDK_CONTROL_MASK, PlayerKey::k, {.command = true}},
      {"shifted K", GDK_KEY_K, kKey, GdkModifierType(GDK_SHIFT_MASK | GDK_CONTROL_MASK), PlayerKey::k,
       {.shift = true, .command = true}},
      {"k of a layout that moves it (Dvorak)", GDK_KEY_k, 55, GDK_CONTROL_MASK, PlayerKey::k, {.command = true}},
      {"Cyrillic on the K key", GDK_KEY_Cyrillic_el, kKey, GDK_CONTROL_MASK, PlayerKey::k, {.command = true}},
      {"Greek on the K key", GDK_KEY_Greek_kappa, kKey, GdkModifierType(0), PlayerKey::k, {}},
      {"Cyrillic on another key", GDK_KEY_Cyrillic_de, lKey, GDK_CONTROL_MASK, PlayerKey::other, {.command = true}},
      {"another Latin letter on the K key", GDK_KEY_t, kKey, GDK_CONTROL_MASK, PlayerKey::other, {.command = true}},
      {"left", GDK_KEY_Left, 113, GDK_ALT_MASK, PlayerKey::left, {.option = true}},
      {"right", GDK_KEY_Right, 114, GDK_SUPER_MASK, PlayerKey::right, {.control = true}},
      {"down", GDK_KEY_Down, 116, GDK_SHIFT_MASK, PlayerKey::down, {.shift = true}},
      {"up", GDK_KEY_Up, 111, GdkModifierType(GDK_SHIFT_MASK | GDK_SUPER_MASK | GDK_ALT_MASK | GDK_CONTROL_MASK),
       PlayerKey::up, {.shift = true, .control = true, .option = true, .command = true}},
      {"up with locks and buttons", GDK_KEY_Up, 111,
       GdkModifierType(GDK_LOCK_MASK | GDK_BUTTON1_MASK | GDK_META_MASK | GDK_HYPER_MASK), PlayerKey::up, {}},
      {"keypad left", GDK_KEY_KP_Left, 83, GdkModifierType(0), PlayerKey::other, {}},
      {"keypad right", GDK_KEY_KP_Right, 85, GDK_CONTROL_MASK, PlayerKey::other, {.command = true}},
      {"keypad down", GDK_KEY_KP_Down, 88, GdkModifierType(0), PlayerKey::other, {}},
      {"keypad up", GDK_KEY_KP_Up, 80, GdkModifierType(0), PlayerKey::other, {}},
      {"keypad space", GDK_KEY_KP_Space, 0, GdkModifierType(0), PlayerKey::other, {}},
      {"keypad 4", GDK_KEY_KP_4, 83, GdkModifierType(0), PlayerKey::other, {}},
      {"j", GDK_KEY_j, 44, GDK_CONTROL_MASK, PlayerKey::other, {.command = true}},
      {"shift alone", GDK_KEY_Shift_L, 50, GdkModifierType(0), PlayerKey::other, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty last argument leaves the three context flags at false, and the checks below
    // confirm that no key or modifier turns one on.
    const PlayerKeyEvent event = PlayerKeyboardMonitor::translateKeyEvent(c.keyval, c.keycode, c.state, {});
    EXPECT_EQ(event.key, c.key);
    EXPECT_EQ(event.modifiers, c.modifiers);
    EXPECT_FALSE(event.isRepeat);
    EXPECT_FALSE(event.keyWindowIsPanel);
    EXPECT_FALSE(event.textHasFocus);
  }

  // The flags come from the caller and must pass through unchanged, even all at once.
  const PlayerKeyEvent flagged = PlayerKeyboardMonitor::translateKeyEvent(
      GDK_KEY_space, 65, GdkModifierType(0), {.isRepeat = true, .keyWindowIsPanel = true, .textHasFocus = true});
  EXPECT_TRUE(flagged.isRepeat);
  EXPECT_TRUE(flagged.keyWindowIsPanel);
  EXPECT_TRUE(flagged.textHasFocus);
}

// The fixture has already installed the monitor once, so this call is the second one and must add
// nothing.
TEST_F(PlayerKeyboardMonitorTest, InstallingTwiceAddsOneOfEachController) {
  PlayerKeyboardMonitor::install(window, model);
  const auto keyControllers = controllersNamed(window, PlayerKeyboardMonitor::keyControllerName);
  const auto motionControllers = controllersNamed(window, PlayerKeyboardMonitor::motionControllerName);
  ASSERT_EQ(keyControllers.size(), 1u);
  ASSERT_EQ(motionControllers.size(), 1u);
  // In the capture phase the window sees a key before the focused child does. Otherwise a focused
  // button would take space for itself.
  EXPECT_EQ(gtk_event_controller_get_propagation_phase(keyControllers.front()), GTK_PHASE_CAPTURE);
  EXPECT_EQ(gtk_event_controller_get_propagation_phase(motionControllers.front()), GTK_PHASE_CAPTURE);
}

TEST_F(PlayerKeyboardMonitorTest, SpaceTogglesOncePerPressAndArrowsSeekOncePerHold) {
  GtkEventController* controller = keys();
  ASSERT_NE(controller, nullptr);
  ASSERT_TRUE(model.isPlaying.get());

  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  EXPECT_FALSE(model.isPlaying.get());
  // Held: the keyboard repeats the press without a release in between.
  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  // Repeats are still reported as handled, which keeps them from travelling on to the focused
  // widget, but they must not toggle again.
  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  EXPECT_FALSE(model.isPlaying.get());
  release(controller, GDK_KEY_space, spaceKeycode);
  // The release above ended the hold, so this counts as a fresh press and playback resumes.
  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  EXPECT_TRUE(model.isPlaying.get());
  release(controller, GDK_KEY_space, spaceKeycode);

  EXPECT_TRUE(press(controller, GDK_KEY_Right, rightKeycode));
  EXPECT_TRUE(press(controller, GDK_KEY_Right, rightKeycode));
  // Two presses without a release leave one seek of 5 in the list.
  EXPECT_EQ(player.seeks, std::vector<double>{5});
  release(controller, GDK_KEY_Right, rightKeycode);
  EXPECT_TRUE(press(controller, GDK_KEY_Right, rightKeycode, GDK_CONTROL_MASK));
  // The list is never cleared, so the earlier 5 stays in front of the 60 that Ctrl gives.
  EXPECT_EQ(player.seeks, (std::vector<double>{5, 60}));
  release(controller, GDK_KEY_Right, rightKeycode);

  // K without Ctrl is an ordinary letter; with it the player stops.
  EXPECT_FALSE(press(controller, GDK_KEY_k, kKeycode));
  release(controller, GDK_KEY_k, kKeycode);
  EXPECT_TRUE(player.hasCurrentItem());
  // Stopping is seen by the player losing its item, which a mere pause would not show.
  EXPECT_TRUE(press(controller, GDK_KEY_k, kKeycode, GDK_CONTROL_MASK));
  EXPECT_FALSE(player.hasCurrentItem());
}

TEST_F(PlayerKeyboardMonitorTest, AFocusedTextFieldKeepsItsKeysAndAButtonDoesNot) {
  GtkEventController* controller = keys();
  ASSERT_NE(controller, nullptr);
  Gtk::Box box;
  Gtk::Entry entry;
  Gtk::Button button{"Play"};
  box.append(entry);
  box.append(button);
  window.set_child(box);

  entry.grab_focus();
  // An entry hands its focus to an inner text widget, so the focused widget is a descendant of the
  // entry and never the entry itself.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_focus() && window.get_focus()->is_ancestor(entry); }));
  EXPECT_FALSE(press(controller, GDK_KEY_space, spaceKeycode));
  // Ends the hold, so that the space pressed later on the button is not a repeat.
  release(controller, GDK_KEY_space, spaceKeycode);
  EXPECT_FALSE(press(controller, GDK_KEY_Left, rightKeycode));
  release(controller, GDK_KEY_Left, rightKeycode);
  EXPECT_TRUE(model.isPlaying.get());
  EXPECT_TRUE(player.seeks.empty());

  button.grab_focus();
  // A button takes the focus itself, so a direct comparison works here.
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_focus() == &button; }));
  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  EXPECT_FALSE(model.isPlaying.get());
}

TEST_F(PlayerKeyboardMonitorTest, TheFinderOrAnotherKeyWindowKeepsTheKeys) {
  GtkEventController* controller = keys();
  ASSERT_NE(controller, nullptr);

  // The title changes after installation, so this passes only if the monitor looks at the title
  // when the key arrives.
  window.set_title(PlayerKeyboardMonitor::finderWindowTitle);
  EXPECT_FALSE(press(controller, GDK_KEY_space, spaceKeycode));
  release(controller, GDK_KEY_space, spaceKeycode);
  EXPECT_TRUE(model.isPlaying.get());
  window.set_title("Velmora");

  {
    // The scope ends the panel's life, after which the main window has to be the active one again.
    // The signal is still emitted on the main window's controller, so the refusal must come from
    // the monitor's own check.
    Gtk::Window panel;
    panel.set_application(application);
    panel.present();
    ASSERT_EQ(application->get_active_window(), &panel);
    EXPECT_FALSE(press(controller, GDK_KEY_space, spaceKeycode));
    release(controller, GDK_KEY_space, spaceKeycode);
    EXPECT_TRUE(model.isPlaying.get());
  }
  ASSERT_EQ(application->get_active_window(), &window);
  EXPECT_TRUE(press(controller, GDK_KEY_space, spaceKeycode));
  EXPECT_FALSE(model.isPlaying.get());
}

TEST_F(PlayerKeyboardMonitorTest, PointerMotionIsAnnouncedWithTheWindow) {
  const auto motion = controllersNamed(window, PlayerKeyboardMonitor::motionControllerName);
  ASSERT_EQ(motion.size(), 1u);
  std::vector<const void*> senders;
  // Declared after the vector its callback fills, so it is destroyed before it.
  NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
      NotificationName::playerMouseMoved, [&](const Notification& note) { senders.push_back(note.object); });

  g_signal_emit_by_name(motion.front(), "motion", 12.0, 34.0);
  // The sender is the address of the gtkmm window object, which lets an observer tell windows
  // apart.
  EXPECT_EQ(senders, std::vector<const void*>{&window});
}

TEST_F(PlayerKeyboardMonitorTest, MotionToTheSamePositionIsNotAnnouncedAndTheLastPositionIsKept) {
  const auto motion = controllersNamed(window, PlayerKeyboardMonitor::motionControllerName);
  ASSERT_EQ(motion.size(), 1u);
  int announced = 0;
  NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
      NotificationName::playerMouseMoved, [&](const Notification&) {
        ++announced;
        // Checked inside the callback, because an observer may ask for the position while being
        // notified; it must be stored before the announcement goes out.
        EXPECT_TRUE(PlayerKeyboardMonitor::pointerPosition(window).has_value()) << "known before the announcement";
      });

  g_signal_emit_by_name(motion.front(), "motion", 12.0, 34.0);
  // GTK can report motion when the pointer has not moved, for instance when the widgets under it
  // change, so equal coordinates must not count as movement.
  g_signal_emit_by_name(motion.front(), "motion", 12.0, 34.0);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(PlayerKeyboardMonitor::pointerPosition(window), (PlayerKeyboardMonitor::PointerPosition{12, 34}));
  g_signal_emit_by_name(motion.front(), "motion", 13.0, 34.0);
  EXPECT_EQ(announced, 2);

  // Leaving forgets the position, so the next motion is announced even at the same 13, 34 as
  // before.
  g_signal_emit_by_name(motion.front(), "leave");
  EXPECT_EQ(PlayerKeyboardMonitor::pointerPosition(window), std::nullopt);
  g_signal_emit_by_name(motion.front(), "motion", 13.0, 34.0);
  EXPECT_EQ(announced, 3) << "a pointer back in the window moved";
}
