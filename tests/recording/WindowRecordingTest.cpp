/*
 * Records a live GTK window for four seconds and judges the result only by the file it leaves. The
 * player shows a clip of known colours and tone, prepareCapture turns the view's place in the
 * window into a capture area and an output size, CaptureSource hands pictures and sound chunks to
 * PlayerCaptureWriter, and the probe helpers decode the finished file. Order matters: the sound
 * server comes before the player, layout and first frames before the capture setup, and stopping
 * the source before finishing the writer.
 */
#include <chrono>
#include <future>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "recording/CaptureSetup.h"
#include "recording/CaptureSource.h"
#include "recording/PlayerCaptureWriter.h"
#include "support/MainLoop.h"
#include "support/MediaFixtures.h"
#include "support/MediaProbe.h"
#include "support/MpvPlayback.h"
#include "support/PrivatePulseServer.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "surface/MpvVideoArea.h"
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

}  // namespace

// A window with a strip above the player plays a red | green | blue clip with
// a tone, while a second window lies over the player; a few seconds are
// recorded. The file shows the player area alone, in its colours, with the
// tone.
TEST(WindowRecordingTest, RecordsThePlayerAreaAndTheSystemSound) {
  // Its constructor sets PULSE_SERVER for this process, which the player's "pulse" output reads.
  // Declared first, it is also destroyed last, after everything that may be connected to it.
  PrivatePulseServer sound;
  ASSERT_TRUE(sound.isRunning());
  gtkTestApplication();
  TemporaryDirectory directory;
  // Twenty seconds outlast the four that are recorded, with room for start-up, so the clip should
  // not run out during the capture.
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
  // The view must have its final size, 700 x (430 - 30) = 700 x 400, before the capture area is
  // measured, and rendered frames show that there is a picture to record.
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
  // The streamed message is evaluated only when the check fails, so std::get<RecorderFailure> does
  // not throw on success.
  ASSERT_TRUE(std::holds_alternative<CaptureSetup>(prepared)) << std::get<RecorderFailure>(prepared).message;
  const auto& setup = std::get<CaptureSetup>(prepared);
  // The header pushes the view down by 30, hence the area's y. The output has the same 700 x 400,
  // so probe positions below are view positions without scaling.
  EXPECT_EQ(setup.area, (PlayerRect{0, headerHeight, windowWidth, windowHeight - headerHeight}));
  EXPECT_EQ(setup.output, (PixelSize{windowWidth, windowHeight - headerHeight}));

  const auto path = directory / "recording.mp4";
  auto created = PlayerCaptureWriter::create(path, setup.output);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PlayerCaptureWriter>>(created));
  auto writer = std::move(std::get<std::unique_ptr<PlayerCaptureWriter>>(created));
  auto opened = CaptureSource::create(window, setup);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<CaptureSource>>(opened))
      << std::get<RecorderFailure>(opened).message;
  auto source = std::move(std::get<std::unique_ptr<CaptureSource>>(opened));

  int frames = 0;
  // The callbacks refer to locals of this test, which is why the source is stopped before the test
  // looks at the results.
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
  std::promise<PlayerCaptureWriter::Outcome> finished;
  // A promise keeps a value that is set before its future is taken, so an outcome given inside
  // finish() is not lost. The wait below blocks this thread without running the main loop, so the
  // outcome must not depend on that loop.
  writer->finish([&finished](PlayerCaptureWriter::Outcome outcome) { finished.set_value(std::move(outcome)); });
  auto future = finished.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto outcome = future.get();
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(outcome)) << std::get<RecorderFailure>(outcome).message;

  const auto video = probeStream(path, "video");
  EXPECT_EQ(video.width, windowWidth);
  EXPECT_EQ(video.height, windowHeight - headerHeight);
  EXPECT_NEAR(video.duration, 4, 0.5);
  // Sixty pictures in about four seconds is a floor of some 15 a second, loose enough for a slow
  // machine.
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
  // The bands meet near x = 233 and x = 467 in a picture 700 wide, so the probes at 200 and 350
  // fall in red and green, clear of the blurred edges. Those near the top, bottom and right would
  // expose a shifted or wrongly cropped area.
  for (const auto& probe : probes) {
    EXPECT_STREQ(colourName(colourAt(picture, probe.x, probe.y)), colourName(probe.colour))
        << "at " << probe.x << ", " << probe.y;
  }

  // The null sink of the test's sound server hands its first sound to a new
  // recording stream late (it renders ahead in blocks of up to two seconds),
  // so the tone is looked for in the recording's last second.
  const auto samples = decodeMonoAudio(path);
  // More than 72000 samples, or 1.5 seconds, also keeps the unsigned subtraction below from
  // wrapping round.
  ASSERT_GT(samples.size(), 48000u * 3 / 2);
  // The window ends a tenth of a second before the end, away from the cut-off tail: 192000 samples
  // give 139200 to 187200.
  const std::size_t lastSecond = samples.size() - 48000 - 4800;
  EXPECT_NEAR(toneFrequency(samples, lastSecond, 48000), 440, 3);
  EXPECT_GT(rootMeanSquare(samples, lastSecond, 48000), 0.02);
  // Whatever was recorded is the tone without a tear or a silent gap.
  for (std::size_t block = 4800; block + 4800 <= samples.size(); block += 4800) {
    // Each block is a tenth of a second, short enough that a brief gap pulls its level down
    // instead of being averaged away.
    EXPECT_GT(rootMeanSquare(samples, block, 4800), 0.05) << "at sample " << block;
  }
}
