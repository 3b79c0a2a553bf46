#pragma once

#include <filesystem>

// Media made at test time with the ffmpeg command-line tool, so no media is
// kept in the repository. Each function writes into `directory` and returns
// the path of what it made; a failure throws std::runtime_error.

// A clip of a moving test picture with a steady tone.
std::filesystem::path makeVideoClip(const std::filesystem::path& directory, double seconds, int width, int height);
// A clip with a tone and no picture.
std::filesystem::path makeAudioClip(const std::filesystem::path& directory, double seconds);
// An HLS playlist of a few one-second segments in a folder of its own, without
// an end tag, so players treat it as a live stream that is still being written.
std::filesystem::path makeLiveHls(const std::filesystem::path& directory);
