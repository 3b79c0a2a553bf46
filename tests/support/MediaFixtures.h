#pragma once

#include <filesystem>
#include <string>

// Media made at test time with the ffmpeg command-line tool, so no media is
// kept in the repository. Each function writes into `directory` and returns
// the path of what it made; a failure throws std::runtime_error.

// A clip of a moving test picture with a steady tone.
std::filesystem::path makeVideoClip(const std::filesystem::path& directory, double seconds, int width, int height);
// A silent clip of one colour (an ffmpeg colour name such as "red"), stored
// losslessly at full chroma so odd sizes and exact colours survive.
std::filesystem::path makeColourClip(const std::filesystem::path& directory, double seconds, int width, int height,
                                     const std::string& colour);
// A clip with a steady tone whose picture is three upright bands of equal
// width, red on the left, green in the middle and blue on the right, stored
// losslessly like the colour clips: where a picture ends up can be told by colour.
std::filesystem::path makeThreeColourClip(const std::filesystem::path& directory, double seconds, int width,
                                          int height);
// A silent clip showing one still picture (any image file ffmpeg reads), stored
// losslessly like the colour clips.
std::filesystem::path makeStillClip(const std::filesystem::path& directory, double seconds,
                                    const std::filesystem::path& picture);
// A clip with a tone and no picture.
std::filesystem::path makeAudioClip(const std::filesystem::path& directory, double seconds);
// An HLS playlist of a few one-second segments in a folder of its own, without
// an end tag, so players treat it as a live stream that is still being written.
std::filesystem::path makeLiveHls(const std::filesystem::path& directory);

// How the segments of an on-demand HLS fixture are packaged.
enum class HlsSegmentKind { transportStream, fragmentedMP4 };
// An on-demand HLS playlist ("index.m3u8", with its end tag) of `seconds`
// one-second segments in a folder "vod-ts" or "vod-fmp4" of its own;
// fragmented MP4 adds an init segment named by an #EXT-X-MAP tag.
std::filesystem::path makeHlsVod(const std::filesystem::path& directory, HlsSegmentKind kind, int seconds = 3);
