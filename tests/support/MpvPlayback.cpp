/*
 * Gives the player a command, then spins the main loop until the player's own state shows that it
 * took effect.
 */
#include "support/MpvPlayback.h"

#include <gtest/gtest.h>

#include "support/MainLoop.h"

bool waitFor(const std::function<bool()>& condition) { return runMainLoopUntil(condition, playbackTimeout); }

Url fileUrl(const std::filesystem::path& path) { return *Url::fromFilePath(path.string()); }

void startPlaying(MpvMediaPlayer& player, const std::filesystem::path& clip, ClipPicture picture) {
  player.replaceCurrentItem(fileUrl(clip));
  player.play();
  // ASSERT_TRUE leaves only this function; the calling test carries on after a failure unless it
  // checks for one.
  ASSERT_TRUE(waitFor([&] {
    return player.timeControlStatus() == MediaPlayer::TimeControlStatus::playing &&
           (picture == ClipPicture::none || player.presentationSize().width > 0);
  }));
}

void pauseAndSettle(MpvMediaPlayer& player) {
  player.pause();
  ASSERT_TRUE(waitFor([&] { return player.doubleProperty("time-pos") == player.currentTime(); }));
}
