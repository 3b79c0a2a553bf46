/*
 * Composes ffmpeg command lines that generate pictures and tones from lavfi sources, so apart from
 * the still picture no input file is needed. Each maker picks a file name, passes its arguments to
 * runFfmpeg, which blocks until the tool exits and throws if it failed, and then returns the path.
 * Names come from size, colour or kind rather than from duration, and existing files are
 * overwritten, so two clips that differ only in length need separate directories.
 */
#include "support/MediaFixtures.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/GLibPtr.h"
#include "support/TemporaryDirectory.h"

namespace {

std::string number(double value) {
  // ffmpeg reads durations with a decimal point whatever the locale.
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(text, sizeof text, value);
}

// Taken by value because argv points into these strings and needs them writable; the vector must
// not change once the pointers are collected.
void runFfmpeg(std::vector<std::string> arguments) {
  // With -nostdin and -y ffmpeg neither reads the terminal nor stops to ask before overwriting.
  arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gchar* errorText = nullptr;
  gint waitStatus = 0;
  GErrorOwner error;
  const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, &errorText, &waitStatus, error.out());
  // Takes ownership of the error text at once, so it is freed on the throwing path too.
  const GCharPtr errorOutput(errorText);
  std::string message;
  if (!ran) {
    // ffmpeg did not start, for instance because it is not on the search path. The next branch
    // covers a run that ended badly and adds what ffmpeg wrote on standard error.
    message = error ? error.get()->message : "could not start";
  } else if (!g_spawn_check_wait_status(waitStatus, error.out())) {
    message = std::string(error ? error.get()->message : "failed") + ": " + (errorOutput ? errorOutput.get() : "");
  }
  if (!message.empty()) throw std::runtime_error("ffmpeg: " + message);
}

// For 160 and 120 this gives "testsrc2=size=160x120:rate=25". The rate matters to the HLS makers,
// whose key frame distance of 25 pictures equals one second only at this rate.
std::string testPicture(int width, int height) {
  return "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25";
}

// Both numbers are relied on by tests: 440 Hz is the pitch they look for. The source has no end of
// its own, so its users must pass -t.
const std::string tone = "sine=frequency=440:sample_rate=48000";

}  // namespace

std::filesystem::path makeVideoClip(const std::filesystem::path& directory, double seconds, int width, int height) {
  const auto clip = directory / ("video-" + std::to_string(width) + "x" + std::to_string(height) + ".mp4");
  // Encoders built into ffmpeg itself, so any build of it will do.
  runFfmpeg({"-f", "lavfi", "-i", testPicture(width, height), "-f", "lavfi", "-i", tone, "-t", number(seconds),
             "-c:v", "mpeg4", "-q:v", "5", "-pix_fmt", "yuv420p", "-c:a", "aac", clip.string()});
  return clip;
}

std::filesystem::path makeColourClip(const std::filesystem::path& directory, double seconds, int width, int height,
                                     const std::string& colour) {
  const auto size = std::to_string(width) + "x" + std::to_string(height);
  const auto clip = directory / ("colour-" + colour + "-" + size + ".mkv");
  // mpeg4 would round the size down to even and blur the colour; ffv1 keeps both.
  runFfmpeg({"-f", "lavfi", "-i", "color=c=" + colour + ":size=" + size + ":rate=25,format=yuv444p", "-t",
             number(seconds), "-c:v", "ffv1", clip.string()});
  return clip;
}

std::filesystem::path makeThreeColourClip(const std::filesystem::path& directory, double seconds, int width,
                                          int height) {
  const auto size = std::to_string(width) + "x" + std::to_string(height);
  const auto clip = directory / ("three-colour-" + size + ".mkv");
  // The base is red and two boxes are painted over it: at a width of 480, lime covers 160 to 320
  // and blue 320 to 480. Blue's width is what remains after two thirds, so no red strip is left at
  // the right. The middle is "lime" because ffmpeg's "green" is only half bright (0, 128, 0) and
  // would not pass for green in a test that wants a high value.
  const std::string picture = "color=c=red:size=" + size +
                              ":rate=25,drawbox=x=iw/3:y=0:w=iw/3:h=ih:color=lime:t=fill"
                              ",drawbox=x=2*iw/3:y=0:w=iw-2*iw/3:h=ih:color=blue:t=fill,format=yuv444p";
  runFfmpeg({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-t", number(seconds), "-c:v", "ffv1",
             "-c:a", "aac", clip.string()});
  return clip;
}

std::filesystem::path makeStillClip(const std::filesystem::path& directory, double seconds,
                                    const std::filesystem::path& picture) {
  // Only the stem goes into the name, so a.png and a.jpg in the same directory would share one
  // clip.
  const auto clip = directory / ("still-" + picture.stem().string() + ".mkv");
  runFfmpeg({"-loop", "1", "-framerate", "25", "-i", picture.string(), "-t", number(seconds), "-c:v", "ffv1",
             "-pix_fmt", "yuv444p", clip.string()});
  return clip;
}

std::filesystem::path makeAudioClip(const std::filesystem::path& directory, double seconds) {
  // The name is fixed, so a directory holds one audio clip at a time.
  const auto clip = directory / "audio.m4a";
  runFfmpeg({"-f", "lavfi", "-i", tone, "-t", number(seconds), "-c:a", "aac", clip.string()});
  return clip;
}

std::filesystem::path makeLiveHls(const std::filesystem::path& directory) {
  // The segments are written beside the playlist, hence a folder for them. Six seconds make about
  // six segments, and a list size of 0 keeps them all listed instead of only the latest.
  const auto folder = directory / "live";
  std::filesystem::create_directories(folder);
  const auto playlist = folder / "live.m3u8";
  // A key frame every second lets each segment be cut at one second.
  runFfmpeg({"-f", "lavfi", "-i", testPicture(160, 120), "-f", "lavfi", "-i", tone, "-t", "6", "-c:v",
             "mpeg2video", "-g", "25", "-c:a", "mp2", "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
             "-hls_flags", "omit_endlist", playlist.string()});
  // An end tag would turn the fixture into an on-demand stream, and tests of live behaviour would
  // then check the wrong thing.
  if (readFile(playlist).find("#EXT-X-ENDLIST") != std::string::npos) {
    throw std::runtime_error("ffmpeg ended the live playlist");
  }
  return playlist;
}

std::filesystem::path makeHlsVod(const std::filesystem::path& directory, HlsSegmentKind kind, int seconds) {
  const bool fragmented = kind == HlsSegmentKind::fragmentedMP4;
  // Separate folders let both kinds exist side by side under the same directory, although both
  // playlists are called index.m3u8.
  const auto folder = directory / (fragmented ? "vod-fmp4" : "vod-ts");
  std::filesystem::create_directories(folder);
  const auto playlist = folder / "index.m3u8";
  // A key frame every second lets each segment be cut at one second.
  std::vector<std::string> arguments{"-f", "lavfi", "-i", testPicture(160, 120), "-f", "lavfi", "-i", tone,
                                     "-t", std::to_string(seconds), "-g", "25"};
  if (fragmented) {
    arguments.insert(arguments.end(), {"-c:v", "mpeg4", "-c:a", "aac", "-f", "hls", "-hls_segment_type", "fmp4",
                                       "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename",
                                       (folder / "segment%d.m4s").string()});
  } else {
    // MPEG-2 video and MP2 sound are codecs at home in a transport stream, which is also what the
    // HLS muxer writes when no segment type is given.
    arguments.insert(arguments.end(), {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "hls", "-hls_segment_filename",
                                       (folder / "segment%d.ts").string()});
  }
  // ffmpeg applies output options to the file named after them, so the playlist path must stay the
  // last argument.
  arguments.insert(arguments.end(),
                   {"-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod", playlist.string()});
  runFfmpeg(std::move(arguments));
  return playlist;
}
