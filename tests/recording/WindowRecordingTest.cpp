#include <chrono>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "recording/CaptureSetup.h"
#include "recording/CaptureSource.h"
#include "recording/PlayerCaptureWriter.h"
#include "recording/WindowFramePump.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/MpvPlayback.h"
#include "support/PrivatePulseServer.h"
#include "support/RecordingWriter.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"
#include "surface/PlayerHostingView.h"

namespace {

constexpr int windowWidth = 700;
constexpr int windowHeight = 430;
constexpr int headerHeight = 30;

class NoFaces final : public FaceSource {
public:
  void findFaces(Completion) override {}
};

enum class Colour { red, green, blue, other };

Colour colourAt(const DecodedPicture& picture, int x, int y) {
  const auto* pixel = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  const auto high = [](int value) { return value >= 150; };
  const auto low = [](int value) { return value <= 100; };
  if (high(pixel[0]) && low(pixel[1]) && low(pixel[2])) return Colour::red;
  if (low(pixel[0]) && high(pixel[1]) && low(pixel[2])) return Colour::green;
  if (low(pixel[0]) && low(pixel[1]) && high(pixel[2])) return Colour::blue;
  return Colour::other;
}

const char* colourName(Colour colour) {
  switch (colour) {
    case Colour::red: return "red";
    case Colour::green: return "green";
    case Colour::blue: return "blue";
    case Colour::other: return "other";
  }
  return "?";
}

}  // namespace

// A window with a strip above the player plays a red | green | blue clip with
// a tone, while a second window lies over the player; a few seconds are
// recorded. The file shows the player area alone, in its colours, with the
// tone.
TEST(WindowRecordingTest, RecordsThePlayerAreaAndTheSystemSound) {
  PrivatePulseServer sound;
  ASSERT_TRUE(sound.isRunning());
  gtkTestApplication();
  TemporaryDirectory directory;
  const auto clip = makeThreeColourClip(directory.path(), 20, 480, 270);

  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "pulse"}};
  MpvVideoArea area{player};
  NoFaces faces;
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(windowWidth, windowHeight);
  Gtk::Box column(Gtk::Orientation::VERTICAL);
  Gtk::Label header("Velmora");
  header.set_size_request(-1, headerHeight);
  auto* view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
  view->set_vexpand(true);
  column.append(header);
  column.append(*view);
  window.set_child(column);
  window.present();
  startPlaying(player, clip);
  ASSERT_TRUE(runMainLoopUntil([&] {
    return area.videoFramesRendered() > 2 && view->get_width() == windowWidth &&
           view->get_height() == windowHeight - headerHeight;
  }));

  Gtk::Window cover;
  cover.set_decorated(false);
  cover.set_default_size(300, 300);
  Gtk::Label coverText("Another window");
  cover.set_child(coverText);
  cover.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return cover.get_mapped(); }));

  const auto prepared = prepareCapture(window, *view, PlayerRecordingQuality::normal);
  ASSERT_TRUE(std::holds_alternative<CaptureSetup>(prepared)) << std::get<RecorderFailure>(prepared).message;
  const auto& setup = std::get<CaptureSetup>(prepared);
  EXPECT_EQ(setup.area, (PlayerRect{0, headerHeight, windowWidth, windowHeight - headerHeight}));
  EXPECT_EQ(setup.output, (PixelSize{windowWidth, windowHeight - headerHeight}));

  const auto path = directory / "recording.mp4";
  const auto writer = createWriter(path, setup.output);
  ASSERT_TRUE(writer);
  auto opened = CaptureSource::create(window, setup);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<CaptureSource>>(opened))
      << std::get<RecorderFailure>(opened).message;
  auto source = std::move(std::get<std::unique_ptr<CaptureSource>>(opened));

  int frames = 0;
  source->start({[&](CapturedVideoFrame frame) {
                   ++frames;
                   writer->appendVideo(std::move(frame));
                 },
                 [&writer](CapturedAudioChunk chunk) { writer->appendAudio(std::move(chunk)); },
                 [](RecorderFailure failure) { ADD_FAILURE() << failure.message; }});
  // A recording of a few seconds is what is tested, so the test waits that long.
  const std::int64_t end = g_get_monotonic_time() + 4'000'000;
  runMainLoopUntil([&] { return g_get_monotonic_time() >= end; }, std::chrono::seconds(10));
  source->stop();
  const auto outcome = finishAndWait(*writer);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(outcome)) << std::get<RecorderFailure>(outcome).message;

  const auto video = probeStream(path, "video");
  EXPECT_EQ(video.width, windowWidth);
  EXPECT_EQ(video.height, windowHeight - headerHeight);
  EXPECT_NEAR(video.duration, 4, 0.5);
  EXPECT_GE(video.frameCount, 60) << frames << " pictures were taken";

  const auto picture = decodePicture(path, 1.5);
  ASSERT_FALSE(picture.rgb.empty());
  struct Probe {
    int x;
    int y;
    Colour colour;
  } probes[] = {
      {60, 200, Colour::red},   {60, 60, Colour::red},     {200, 250, Colour::red},  {350, 200, Colour::green},
      {350, 20, Colour::green}, {350, 380, Colour::green}, {640, 200, Colour::blue}, {690, 380, Colour::blue},
  };
  for (const auto& probe : probes) {
    EXPECT_STREQ(colourName(colourAt(picture, probe.x, probe.y)), colourName(probe.colour))
        << "at " << probe.x << ", " << probe.y;
  }

  // The null sink of the test's sound server hands its first sound to a new
  // recording stream late (it renders ahead in blocks of up to two seconds),
  // so the tone is looked for in the recording's last second.
  const auto samples = decodeMonoAudio(path);
  ASSERT_GT(samples.size(), 48000u * 3 / 2);
  const std::size_t lastSecond = samples.size() - 48000 - 4800;
  EXPECT_NEAR(toneFrequency(samples, lastSecond, 48000), 440, 3);
  EXPECT_GT(rootMeanSquare(samples, lastSecond, 48000), 0.02);
  // Whatever was recorded is the tone without a tear or a silent gap.
  for (std::size_t block = 4800; block + 4800 <= samples.size(); block += 4800) {
    EXPECT_GT(rootMeanSquare(samples, block, 4800), 0.05) << "at sample " << block;
  }
}

namespace {

struct EdgeCase {
  const char* name;
  PlayerRecordingQuality quality;
};

void PrintTo(const EdgeCase& edgeCase, std::ostream* out) { *out << edgeCase.name; }

class WindowRecordingEdgeTest : public testing::TestWithParam<EdgeCase> {};

}  // namespace

// A window with a title bar of its own, as the main window has, plays a green
// clip that fills its player exactly. Every pixel on the four edges of the
// recording is green: nothing of the window's frame or title bar is in it,
// and the picture is not shrunk.
TEST_P(WindowRecordingEdgeTest, EveryEdgePixelIsThePlayers) {
  gtkTestApplication();
  TemporaryDirectory directory;
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  MpvVideoArea area{player};
  NoFaces faces;
  Gtk::Window window;
  Gtk::HeaderBar titleBar;
  window.set_titlebar(titleBar);
  window.set_default_size(windowWidth, windowHeight);
  auto* view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
  window.set_child(*view);
  window.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_mapped() && view->get_width() > 0; }));
  // The clip has the player's size, so mpv draws no bars.
  startPlaying(player, makeColourClip(directory.path(), 20, view->get_width(), view->get_height(), "lime"));
  ASSERT_TRUE(runMainLoopUntil([&] { return area.videoFramesRendered() > 2; }));

  const auto prepared = prepareCapture(window, *view, GetParam().quality);
  ASSERT_TRUE(std::holds_alternative<CaptureSetup>(prepared)) << std::get<RecorderFailure>(prepared).message;
  const auto& setup = std::get<CaptureSetup>(prepared);
  const auto path = directory / "edges.mp4";
  const auto writer = createWriter(path, setup.output);
  ASSERT_TRUE(writer);
  WindowFramePump pump(window, setup);
  int frames = 0;
  pump.start(
      [&](CapturedVideoFrame frame) {
        ++frames;
        writer->appendVideo(std::move(frame));
      },
      [] { ADD_FAILURE() << "the window went away"; });
  ASSERT_TRUE(runMainLoopUntil([&] { return frames >= 15; }, std::chrono::seconds(20)));
  pump.stop();
  const auto outcome = finishAndWait(*writer);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(outcome)) << std::get<RecorderFailure>(outcome).message;

  const auto picture = decodePicture(path, 0.2);
  ASSERT_EQ(picture.width, setup.output.width);
  ASSERT_EQ(picture.height, setup.output.height);
  ASSERT_FALSE(picture.rgb.empty());
  std::vector<std::pair<int, int>> edges;
  for (int x = 0; x < picture.width; ++x) edges.insert(edges.end(), {{x, 0}, {x, picture.height - 1}});
  for (int y = 1; y + 1 < picture.height; ++y) edges.insert(edges.end(), {{0, y}, {picture.width - 1, y}});
  int notGreen = 0;
  for (const auto& [x, y] : edges) {
    if (colourAt(picture, x, y) == Colour::green) continue;
    if (notGreen++ == 0) ADD_FAILURE() << "not green at " << x << ", " << y;
  }
  EXPECT_EQ(notGreen, 0) << "edge pixels of " << edges.size();
}

INSTANTIATE_TEST_SUITE_P(Qualities, WindowRecordingEdgeTest,
                         testing::Values(EdgeCase{"Normal", PlayerRecordingQuality::normal},
                                         EdgeCase{"HD", PlayerRecordingQuality::hd}),
                         [](const auto& info) { return std::string(info.param.name); });
