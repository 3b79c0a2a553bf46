#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/MpvMediaPlayer.h"
#include "platform/Url.h"

// What tests that play clips through real libmpv share.

// Only a safety net against a hang: every wait ends as soon as its condition holds.
inline constexpr std::chrono::seconds playbackTimeout{30};

// Spins the main loop until `condition` holds; false after playbackTimeout.
bool waitFor(const std::function<bool()>& condition);

// The file: address of `path`.
Url fileUrl(const std::filesystem::path& path);

// Whether a clip has a picture to wait for.
enum class ClipPicture { shown, none };

// Plays `clip` until it plays and, for a clip with a picture, until the first
// frame is on show and mirrored (mpv may tell the picture's size after it
// starts playing). Fails the test otherwise.
void startPlaying(MpvMediaPlayer& player, const std::filesystem::path& clip, ClipPicture picture = ClipPicture::shown);

// Pauses and waits until the mirrored position has caught up with mpv's,
// after which it stays put. Fails the test otherwise.
void pauseAndSettle(MpvMediaPlayer& player);
