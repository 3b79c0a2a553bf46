#include <chrono>
#include <fstream>
#include <memory>

#include <glib.h>
#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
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
#include "toolkit/PlayerSurfaceRegistry.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoOutput.h"
#include "surface/PlayerHostingView.h"

namespace {

constexpr int windowWidth = 700;
constexpr int windowHeight = 430;
constexpr int headerHeight = 30;

// Satisfies the view's need for a face source; findFaces drops the completion, so no answer ever
// comes.
class NoFaces final : public FaceSource {
public:
  void findFaces(Completion) override {}
};

enum class Colour { red, green, blue, other };

// Pixels are packed row by row, three bytes each: in a picture 700 wide, (60, 200) starts at byte
// (200 * 700 + 60) * 3 = 420180. Nothing checks the range, so x and y must lie inside the picture.
Colour colourAt(const DecodedPicture& picture, int x, int y) {
  const auto* pixel = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  // The gap between 100 and 150 absorbs small shifts from lossy encoding, while a blended or
  // washed-out pixel falls through to `other`.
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
  // Reached only by a value outside the enumerators; it gives the function a result on every path.
  return "?";
}


// Records 15 pictures or more of `setup`'s area of `window` into `path`
// through a frame pump, counting them in `frames`.
testing::AssertionResult recordPictures(Gtk::Window& window, PlayerSurfaceRegistry& registry, const CaptureSetup& setup,
                                        const std::filesystem::path& path, int& frames) {
  const auto writer = createWriter(path, setup.output);
  if (!writer) return testing::AssertionFailure() << "no writer for " << path;
  WindowFramePump pump(window, registry, setup);
  pump.start(
      [&](CapturedVideoFrame frame) {
        ++frames;
        writer->appendVideo(std::move(frame));
      },
      [] { ADD_FAILURE() << "the window went away"; });
  const bool taken = runMainLoopUntil([&] { return frames >= 15; }, std::chrono::seconds(20));
  pump.stop();
  const auto outcome = finishAndWait(*writer);
  if (!taken) return testing::AssertionFailure() << "only " << frames << " pictures were taken";
  if (const auto* failure = std::get_if<RecorderFailure>(&outcome)) return testing::AssertionFailure() << failure->message;
  return testing::AssertionSuccess();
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
  PlayerSurfaceRegistry registry;
  const std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player);
  MpvVideoOutput& area = *output;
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
  registry.setSurface(*view);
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
  auto opened = CaptureSource::create(window, registry, setup);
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
  // Read from the player's own framebuffer, not from a render of the window.
  EXPECT_GE(area.picturesRead(), 60u);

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
  PlayerSurfaceRegistry registry;
  const std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player);
  MpvVideoOutput& area = *output;
  NoFaces faces;
  Gtk::Window window;
  Gtk::HeaderBar titleBar;
  window.set_titlebar(titleBar);
  window.set_default_size(windowWidth, windowHeight);
  auto* view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
  window.set_child(*view);
  registry.setSurface(*view);
  window.present();
  ASSERT_TRUE(runMainLoopUntil([&] { return window.get_mapped() && view->get_width() > 0; }));
  // The clip has the player's size, so mpv draws no bars.
  startPlaying(player, makeColourClip(directory.path(), 20, view->get_width(), view->get_height(), "lime"));
  ASSERT_TRUE(runMainLoopUntil([&] { return area.videoFramesRendered() > 2; }));

  const auto prepared = prepareCapture(window, *view, GetParam().quality);
  ASSERT_TRUE(std::holds_alternative<CaptureSetup>(prepared)) << std::get<RecorderFailure>(prepared).message;
  const auto& setup = std::get<CaptureSetup>(prepared);
  const auto path = directory / "edges.mp4";
  int frames = 0;
  ASSERT_TRUE(recordPictures(window, registry, setup, path, frames));
  EXPECT_GE(area.picturesRead(), 15u);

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

namespace {

// A picture in quarters: red at the top left, green at the top right, blue
// at the bottom left and green at the bottom right, so a picture upside
// down, mirrored or turned is told apart.
std::filesystem::path writeQuarters(const std::filesystem::path& directory, int width, int height) {
  const auto path = directory / "quarters.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool top = y < height / 2;
      const bool left = x < width / 2;
      const char pixel[3] = {static_cast<char>(top && left ? 255 : 0), static_cast<char>(!left ? 255 : 0),
                             static_cast<char>(!top && left ? 255 : 0)};
      out.write(pixel, 3);
    }
  }
  return path;
}

struct Quarters {
  Colour topLeft;
  Colour topRight;
  Colour bottomLeft;
  Colour bottomRight;
};

struct ShownCase {
  const char* name;
  PortraitDisplayMode mode;
  // A blue box laid over the player's top left corner.
  bool coveredCorner;
  // The player paused before the recording starts, so it draws nothing new.
  bool paused;
  // Whether the pictures come from the player's own framebuffer: only where
  // it alone shows the area as it is.
  bool readFromPlayer;
  PixelSize size;
  Quarters quarters;
};

void PrintTo(const ShownCase& shownCase, std::ostream* out) { *out << shownCase.name; }

class WindowRecordingShownTest : public testing::TestWithParam<ShownCase> {};

constexpr int shownWidth = 705;
constexpr int shownHeight = 400;

}  // namespace

// Under a strip of the window, the player shows a still picture in quarters
// in one display mode, maybe with a box over it or paused. The recording is the player
// area alone as it is shown: its size, the quarters the right way up and the
// box where it lies.
TEST_P(WindowRecordingShownTest, RecordsThePlayerAreaAsShown) {
  const ShownCase& shown = GetParam();
  gtkTestApplication();
  TemporaryDirectory directory;
  MpvMediaPlayer player{MpvMediaPlayer::Options{"libmpv", "null"}};
  PlayerSurfaceRegistry registry;
  const std::unique_ptr<MpvVideoOutput> output = MpvVideoOutput::create(player);
  MpvVideoOutput& area = *output;
  NoFaces faces;
  Gtk::Window window;
  window.set_decorated(false);
  window.set_default_size(shownWidth, shownHeight + headerHeight);
  Gtk::Box column(Gtk::Orientation::VERTICAL);
  Gtk::Label header("Velmora");
  header.set_size_request(-1, headerHeight);
  Gtk::Overlay stack;
  stack.set_vexpand(true);
  auto* view = Gtk::make_managed<PlayerHostingView>(player, area, faces);
  stack.set_child(*view);
  Gtk::DrawingArea box;
  box.set_content_width(120);
  box.set_content_height(80);
  box.set_halign(Gtk::Align::START);
  box.set_valign(Gtk::Align::START);
  box.set_draw_func([](const Cairo::RefPtr<Cairo::Context>& cairo, int, int) {
    cairo->set_source_rgb(0, 0, 1);
    cairo->paint();
  });
  box.set_margin_start(shown.mode == PortraitDisplayMode::normal ? 20 : 250);
  box.set_margin_top(20);
  if (shown.coveredCorner) stack.add_overlay(box);
  column.append(header);
  column.append(stack);
  window.set_child(column);
  registry.setSurface(*view);
  window.present();
  startPlaying(player, makeStillClip(directory.path(), 20, writeQuarters(directory.path(), 480, 270)));
  view->setDisplayMode(shown.mode);
  ASSERT_TRUE(runMainLoopUntil([&] {
    return area.videoFramesRendered() > 2 && view->get_width() == shownWidth && view->get_height() == shownHeight;
  }));
  if (shown.paused) {
    player.pause();
    ASSERT_TRUE(runMainLoopUntil([&] { return player.timeControlStatus() == MediaPlayer::TimeControlStatus::paused; }));
  }

  const auto prepared = prepareCapture(window, *view, PlayerRecordingQuality::normal);
  ASSERT_TRUE(std::holds_alternative<CaptureSetup>(prepared)) << std::get<RecorderFailure>(prepared).message;
  const auto& setup = std::get<CaptureSetup>(prepared);
  ASSERT_EQ(setup.output, shown.size);
  const auto path = directory / "shown.mp4";
  int frames = 0;
  ASSERT_TRUE(recordPictures(window, registry, setup, path, frames));
  // Every picture or none.
  if (shown.readFromPlayer) {
    EXPECT_GE(area.picturesRead(), static_cast<std::uint64_t>(frames));
  } else {
    EXPECT_EQ(area.picturesRead(), 0u);
  }

  const auto picture = decodePicture(path, 0.2);
  ASSERT_EQ(picture.width, shown.size.width);
  ASSERT_EQ(picture.height, shown.size.height);
  const int left = picture.width / 4;
  const int right = picture.width - left;
  const int top = picture.height * 3 / 8;
  const int bottom = picture.height - picture.height / 4;
  EXPECT_STREQ(colourName(colourAt(picture, left, top)), colourName(shown.quarters.topLeft));
  EXPECT_STREQ(colourName(colourAt(picture, right, top)), colourName(shown.quarters.topRight));
  EXPECT_STREQ(colourName(colourAt(picture, left, bottom)), colourName(shown.quarters.bottomLeft));
  EXPECT_STREQ(colourName(colourAt(picture, right, bottom)), colourName(shown.quarters.bottomRight));
  if (shown.coveredCorner) {
    const int boxLeft = shown.mode == PortraitDisplayMode::normal ? 20 : 10;
    EXPECT_STREQ(colourName(colourAt(picture, boxLeft + 60, 60)), colourName(Colour::blue));
  }
}

// A file's sizes are even: the 705 points of the view give 704 pixels, the
// 225 of the portrait crop 224.
INSTANTIATE_TEST_SUITE_P(
    DisplayModes, WindowRecordingShownTest,
    testing::Values(
        ShownCase{"Normal", PortraitDisplayMode::normal, false, false, true, {704, shownHeight},
                  {Colour::red, Colour::green, Colour::blue, Colour::green}},
        ShownCase{"PausedNormal", PortraitDisplayMode::normal, false, true, true, {704, shownHeight},
                  {Colour::red, Colour::green, Colour::blue, Colour::green}},
        ShownCase{"PortraitFill", PortraitDisplayMode::fill, false, false, true, {224, shownHeight},
                  {Colour::red, Colour::green, Colour::blue, Colour::green}},
        ShownCase{"PortraitRotate", PortraitDisplayMode::rotate, false, false, false, {224, shownHeight},
                  {Colour::blue, Colour::red, Colour::green, Colour::green}},
        ShownCase{"CoveredNormal", PortraitDisplayMode::normal, true, false, false, {704, shownHeight},
                  {Colour::red, Colour::green, Colour::blue, Colour::green}},
        ShownCase{"CoveredPortraitFill", PortraitDisplayMode::fill, true, false, false, {224, shownHeight},
                  {Colour::red, Colour::green, Colour::blue, Colour::green}}),
    [](const auto& info) { return std::string(info.param.name); });
