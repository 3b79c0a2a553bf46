/*
 * Checks how a key press becomes a player action, first as a pure decision and then through a
 * model. The tables give decidePlayerKey a key, its modifiers and the repeat flag, and compare the
 * kind and amount that come back. The last test sends presses to handlePlayerKey and follows them
 * to the volume, the toast, the seeks and the playing state. Its steps build on each other, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ManualScheduler.h"
#include "playback/PlayerKeyCommand.h"
#include "playback/PlayerModel.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedMediaPlayer.h"

using namespace std::chrono_literals;

namespace {

using Kind = PlayerKeyAction::Kind;

constexpr PlayerKeyModifiers none{};
// Designated initializers must follow the order in which the members are declared: shift, control,
// option, command. Members left out keep their defaults.
constexpr PlayerKeyModifiers shift{.shift = true};
constexpr PlayerKeyModifiers control{.control = true};
constexpr PlayerKeyModifiers option{.option = true};
constexpr PlayerKeyModifiers command{.command = true};
constexpr PlayerKeyModifiers commandOption{.option = true, .command = true};
constexpr PlayerKeyModifiers shiftCommand{.shift = true, .command = true};
constexpr PlayerKeyModifiers shiftOption{.shift = true, .option = true};
constexpr PlayerKeyModifiers controlCommand{.control = true, .command = true};
constexpr PlayerKeyModifiers controlOption{.control = true, .option = true};
constexpr PlayerKeyModifiers shiftControl{.shift = true, .control = true};
constexpr PlayerKeyModifiers all{.shift = true, .control = true, .option = true, .command = true};

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a key is added. The question mark covers values outside the enumeration.
const char* keyName(PlayerKey key) {
  switch (key) {
    case PlayerKey::space: return "space";
    case PlayerKey::k: return "k";
    case PlayerKey::left: return "left";
    case PlayerKey::right: return "right";
    case PlayerKey::down: return "down";
    case PlayerKey::up: return "up";
    case PlayerKey::other: return "other";
  }
  return "?";
}

// Names a table row in failure output, for example "left+shift (repeat)", because the rows carry
// no label of their own.
std::string describe(PlayerKey key, const PlayerKeyModifiers& modifiers, bool repeat) {
  std::string text = keyName(key);
  if (modifiers.shift) text += "+shift";
  if (modifiers.control) text += "+control";
  if (modifiers.option) text += "+option";
  if (modifiers.command) text += "+command";
  if (repeat) text += " (repeat)";
  return text;
}

// Bit 0 is shift, bit 1 control, bit 2 option and bit 3 command, so counting from 0 to 15 visits
// each combination once. For example, 12 gives option and command.
PlayerKeyModifiers modifiersFromBits(int bits) {
  return {.shift = (bits & 1) != 0, .control = (bits & 2) != 0, .option = (bits & 4) != 0, .command = (bits & 8) != 0};
}

// This list is kept by hand: a new PlayerKey must be added here too, or the test that loops over
// it will not cover that key.
constexpr PlayerKey allKeys[] = {PlayerKey::space, PlayerKey::k,  PlayerKey::left, PlayerKey::right,
                                 PlayerKey::down,  PlayerKey::up, PlayerKey::other};

}  // namespace

TEST(PlayerKeyCommandTest, EachKeyDecidesByModifiersAndRepeat) {
  // Rows that combine modifiers fix their precedence. For Left and Right, command with option
  // gives 300 seconds, command 60 and option 20, while shift or control alone passes the key on.
  // Adding shift to command still gives 60. For Down and Up, shift is looked at first, then
  // command, then option, so all four together give 0.01 and command with option gives 0.2.
  struct Case {
    PlayerKey key;
    PlayerKeyModifiers modifiers;
    bool repeat;
    PlayerKeyAction action;
  } cases[] = {
      // Space toggles once per press, whatever is held with it.
      {PlayerKey::space, none, false, {Kind::togglePlayback}},
      {PlayerKey::space, all, false, {Kind::togglePlayback}},
      {PlayerKey::space, shift, false, {Kind::togglePlayback}},
      {PlayerKey::space, none, true, {Kind::consume}},
      {PlayerKey::space, command, true, {Kind::consume}},
      // K stops only with command.
      {PlayerKey::k, none, false, {Kind::passOn}},
      {PlayerKey::k, none, true, {Kind::passOn}},
      {PlayerKey::k, shift, false, {Kind::passOn}},
      {PlayerKey::k, option, false, {Kind::passOn}},
      {PlayerKey::k, control, true, {Kind::passOn}},
      {PlayerKey::k, command, false, {Kind::stop}},
      {PlayerKey::k, shiftCommand, false, {Kind::stop}},
      {PlayerKey::k, all, false, {Kind::stop}},
      {PlayerKey::k, command, true, {Kind::consume}},
      // Left and Right: repeats are swallowed before modifiers count.
      {PlayerKey::left, none, false, {Kind::skip, -5}},
      {PlayerKey::right, none, false, {Kind::skip, 5}},
      {PlayerKey::left, option, false, {Kind::skip, -20}},
      {PlayerKey::right, option, false, {Kind::skip, 20}},
      {PlayerKey::left, command, false, {Kind::skip, -60}},
      {PlayerKey::right, command, false, {Kind::skip, 60}},
      {PlayerKey::left, commandOption, false, {Kind::skip, -300}},
      {PlayerKey::right, commandOption, false, {Kind::skip, 300}},
      {PlayerKey::right, all, false, {Kind::skip, 300}},
      {PlayerKey::left, shiftCommand, false, {Kind::skip, -60}},
      {PlayerKey::right, controlOption, false, {Kind::skip, 20}},
      {PlayerKey::left, shiftOption, false, {Kind::skip, -20}},
      {PlayerKey::left, shift, false, {Kind::passOn}},
      {PlayerKey::right, control, false, {Kind::passOn}},
      {PlayerKey::right, shiftControl, false, {Kind::passOn}},
      {PlayerKey::left, none, true, {Kind::consume}},
      {PlayerKey::right, command, true, {Kind::consume}},
      {PlayerKey::left, shift, true, {Kind::consume}},
      {PlayerKey::right, control, true, {Kind::consume}},
      // Down and Up act on every repeat; shift is the fine step and wins.
      {PlayerKey::down, none, false, {Kind::adjustVolume, -0.05}},
      {PlayerKey::up, none, false, {Kind::adjustVolume, 0.05}},
      {PlayerKey::up, none, true, {Kind::adjustVolume, 0.05}},
      {PlayerKey::down, shift, false, {Kind::adjustVolume, -0.01}},
      {PlayerKey::up, shift, true, {Kind::adjustVolume, 0.01}},
      {PlayerKey::up, all, false, {Kind::adjustVolume, 0.01}},
      {PlayerKey::down, command, false, {Kind::adjustVolume, -0.2}},
      {PlayerKey::up, command, true, {Kind::adjustVolume, 0.2}},
      {PlayerKey::up, commandOption, false, {Kind::adjustVolume, 0.2}},
      {PlayerKey::down, controlCommand, false, {Kind::adjustVolume, -0.2}},
      {PlayerKey::down, option, false, {Kind::adjustVolume, -0.1}},
      {PlayerKey::up, controlOption, true, {Kind::adjustVolume, 0.1}},
      {PlayerKey::up, control, false, {Kind::passOn}},
      {PlayerKey::down, control, true, {Kind::passOn}},
      // Everything else is the focused control's.
      {PlayerKey::other, none, false, {Kind::passOn}},
      {PlayerKey::other, command, true, {Kind::passOn}},
      {PlayerKey::other, all, false, {Kind::passOn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.key, c.modifiers, c.repeat));
    const PlayerKeyAction action = decidePlayerKey({c.key, c.modifiers, c.repeat});
    EXPECT_EQ(action.kind, c.action.kind);
    // Rows without an amount compare against the action's default amount, so a stray number on a
    // toggle or stop fails as well.
    EXPECT_DOUBLE_EQ(action.amount, c.action.amount);
  }
}

TEST(PlayerKeyCommandTest, APanelOrFocusedTextTakesEveryPress) {
  for (const PlayerKey key : allKeys) {
    // Seven keys, 16 modifier sets and both repeat states make 224 presses, each tried with one of
    // the last two flags set and then the other. Either flag alone must be enough, even for space,
    // which otherwise ignores modifiers.
    for (int bits = 0; bits < 16; ++bits) {
      for (const bool repeat : {false, true}) {
        const PlayerKeyModifiers modifiers = modifiersFromBits(bits);
        SCOPED_TRACE(describe(key, modifiers, repeat));
        EXPECT_EQ(decidePlayerKey({key, modifiers, repeat, true, false}).kind, Kind::passOn);
        EXPECT_EQ(decidePlayerKey({key, modifiers, repeat, false, true}).kind, Kind::passOn);
      }
    }
  }
}

TEST(PlayerKeyCommandTest, HeldArrowsRampTheVolumeButSeekOnce) {
  ManualScheduler scheduler;
  ScriptedMediaPlayer player;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser{scheduler};
  // The scheduler and the scripted parts are declared before the model, so they are destroyed
  // after it.
  PlayerModel model{{player, http, chooser, scheduler}};
  model.play(*Url::parse("file:///tmp/clip.mp4"), std::nullopt, LiveStream::no);
  // Starting halfway leaves room for four steps of 0.05 without reaching the limit of 1, where a
  // ramp could no longer be told from a single jump.
  model.setVolume(0.5);

  // The first step is the press and the others are its repeats. Each one must move the volume and
  // replace the toast.
  struct Step {
    bool repeat;
    double volume;
    const char* toast;
  } steps[] = {
      {false, 0.55, "Volume: 55%"},
      {true, 0.6, "Volume: 60%"},
      {true, 0.65, "Volume: 65%"},
      {true, 0.7, "Volume: 70%"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.toast);
    EXPECT_TRUE(model.handlePlayerKey({PlayerKey::up, none, step.repeat}));
    EXPECT_DOUBLE_EQ(model.volume.get(), step.volume);
    EXPECT_EQ(model.toastMessage.get(), step.toast);
    // The player's volume is compared as a float, so the expected double is narrowed first to lose
    // the same precision.
    EXPECT_FLOAT_EQ(player.playerVolume, static_cast<float>(step.volume));
  }

  player.time = 30;
  scheduler.advance(250ms);  // the model reads the position on its next update
  ASSERT_EQ(model.currentTime.get(), 30);
  EXPECT_TRUE(model.handlePlayerKey({PlayerKey::right, none, false}));
  EXPECT_TRUE(model.handlePlayerKey({PlayerKey::right, none, true}));
  EXPECT_TRUE(model.handlePlayerKey({PlayerKey::right, none, true}));
  // One seek, to 30 + 5 = 35. The two repeats return true, so they count as handled, yet they add
  // no seek.
  EXPECT_EQ(player.seeks, std::vector<double>{35});

  // A pass-on press is left alone and reported as not handled.
  EXPECT_FALSE(model.handlePlayerKey({PlayerKey::up, control, false}));
  EXPECT_FALSE(model.handlePlayerKey({PlayerKey::space, none, false, false, true}));
  // Neither refused press has left a trace: the volume is where the ramp ended and the clip still
  // plays.
  EXPECT_DOUBLE_EQ(model.volume.get(), 0.7);
  EXPECT_TRUE(model.isPlaying.get());

  EXPECT_TRUE(model.handlePlayerKey({PlayerKey::space, none, false}));
  EXPECT_FALSE(model.isPlaying.get());
  EXPECT_TRUE(model.handlePlayerKey({PlayerKey::k, command, false}));
  // Stopping removes the item, while the space press before it only paused. The title falls back
  // to the one a model without a source shows.
  EXPECT_FALSE(player.hasCurrentItem());
  EXPECT_EQ(model.title.get(), "Velmora");
}
