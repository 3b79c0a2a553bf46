// record-play CLIP --record none|normal|hd [--out FILE] [--seconds N]:
// plays CLIP in one 700 × 430 window holding the player surface, as
// surface-play does (its picture drawn as the app chooses, see
// MpvVideoOutput::kindFromEnvironment), with sound through the default sound server, and from
// the moment playback starts records the player area into FILE (Normal or HD)
// for N seconds (default 20), or only plays. Then it prints one line and quits:
//   record=R cpu=S dropped=D gap=G pictures=P
// cpu: user + system seconds of the whole process, every thread included
// (the writer and the sound capture thread too). dropped: mpv's
// frame-drop-count plus decoder-frame-drop-count. gap: the longest stretch,
// in milliseconds, in which the main loop ran no 1 ms timer while playing.
// pictures: pictures the capture took (the file's own count is read by
// record-cpu.sh). A harness for benchmarks, not a user feature.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "MainLoopGapMeter.h"
#include "platform/MpvMediaPlayer.h"
#include "platform/Scheduler.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "recording/CaptureSetup.h"
#include "recording/CaptureSource.h"
#include "recording/PlayerCaptureWriter.h"
#include "surface/MpvVideoOutput.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/OpenCvFaceSource.h"
#include "surface/PlayerSurface.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/ApplicationStyle.h"
#include "toolkit/PlayerSurfaceRegistry.h"

namespace {

class NoFileChooser final : public FileChooser {
public:
  void chooseFile(const Options&, Completion completion) override { completion(std::nullopt); }
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Arguments {
  std::filesystem::path clip;
  std::string record = "none";
  std::optional<PlayerRecordingQuality> quality;
  std::filesystem::path out;
  double seconds = 20;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments arguments;
  bool haveClip = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view word = argv[index];
    if (word == "--record" && index + 1 < argc) {
      arguments.record = argv[++index];
      if (arguments.record == "normal") {
        arguments.quality = PlayerRecordingQuality::normal;
      } else if (arguments.record == "hd") {
        arguments.quality = PlayerRecordingQuality::hd;
      } else if (arguments.record != "none") {
        return std::nullopt;
      }
    } else if (word == "--out" && index + 1 < argc) {
      arguments.out = argv[++index];
    } else if (word == "--seconds" && index + 1 < argc) {
      char* end = nullptr;
      arguments.seconds = std::strtod(argv[++index], &end);
      if (*end != '\0' || !(arguments.seconds > 0)) return std::nullopt;
    } else if (!haveClip && !word.starts_with("--")) {
      arguments.clip = word;
      haveClip = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveClip || (arguments.quality && arguments.out.empty())) return std::nullopt;
  return arguments;
}

// Members go in reverse order: the recording first, then the window before
// the area and the area before the player, as in the app.
struct Session {
  Session()
      : player({.videoOutput = "libmpv", .audioOutput = std::nullopt}),
        model(PlayerModel::Services{player, http, chooser}),
        faces(player),
        output(MpvVideoOutput::create(player)),
        videoArea(*output) {
    model.setWebPlayerRegistries(&YouTubePlayerRegistry::shared(), &OKVideoPlayerRegistry::shared());
    window.set_default_size(700, 430);
    auto* surface = Gtk::make_managed<PlayerSurface>(model, player, videoArea, faces);
    surface->set_size_request(520, 360);
    window.set_child(*surface);
    window.add_css_class("velmora-player-window");
  }

  MpvMediaPlayer player;
  SoupHttpClient http;
  NoFileChooser chooser;
  PlayerModel model;
  OpenCvFaceSource faces;
  std::unique_ptr<MpvVideoOutput> output;
  MpvVideoOutput& videoArea;
  Gtk::Window window;
  std::unique_ptr<PlayerCaptureWriter> writer;
  std::unique_ptr<CaptureSource> source;
  std::uint64_t pictures = 0;
};

// Starts recording the registered player surface; false with a message when
// it cannot.
bool startRecording(Session& session, const Arguments& arguments) {
  PlayerRecordingSurface* surface = PlayerSurfaceRegistry::shared().surface();
  if (!surface) {
    std::fprintf(stderr, "record-play: no player surface\n");
    return false;
  }
  const auto prepared = prepareCapture(session.window, *surface, *arguments.quality);
  if (const auto* failure = std::get_if<RecorderFailure>(&prepared)) {
    std::fprintf(stderr, "record-play: %s\n", failure->message.c_str());
    return false;
  }
  const auto& setup = std::get<CaptureSetup>(prepared);
  auto writer = PlayerCaptureWriter::create(arguments.out, setup.output);
  if (const auto* failure = std::get_if<RecorderFailure>(&writer)) {
    std::fprintf(stderr, "record-play: %s\n", failure->message.c_str());
    return false;
  }
  session.writer = std::move(std::get<std::unique_ptr<PlayerCaptureWriter>>(writer));
  auto source = CaptureSource::create(session.window, PlayerSurfaceRegistry::shared(), setup);
  if (const auto* failure = std::get_if<RecorderFailure>(&source)) {
    std::fprintf(stderr, "record-play: %s\n", failure->message.c_str());
    return false;
  }
  session.source = std::move(std::get<std::unique_ptr<CaptureSource>>(source));
  PlayerCaptureWriter& target = *session.writer;
  session.source->start({[&session, &target](CapturedVideoFrame frame) {
                           ++session.pictures;
                           target.appendVideo(std::move(frame));
                         },
                         [&target](CapturedAudioChunk chunk) { target.appendAudio(std::move(chunk)); },
                         [](RecorderFailure failure) {
                           std::fprintf(stderr, "record-play: %s\n", failure.message.c_str());
                         }});
  return true;
}

// Stops the capture and waits for the file; false with a message on failure.
bool finishRecording(Session& session) {
  session.source->stop();
  std::promise<PlayerCaptureWriter::Outcome> finished;
  session.writer->finish([&finished](PlayerCaptureWriter::Outcome outcome) { finished.set_value(std::move(outcome)); });
  const auto outcome = finished.get_future().get();
  if (const auto* failure = std::get_if<RecorderFailure>(&outcome)) {
    std::fprintf(stderr, "record-play: %s\n", failure->message.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: record-play CLIP --record none|normal|hd [--out FILE] [--seconds N]\n");
    return 2;
  }
  const std::filesystem::path clip = std::filesystem::absolute(arguments->clip);
  const std::optional<Url> url = Url::fromFilePath(clip.string());
  if (!url || !std::filesystem::is_regular_file(clip)) {
    std::fprintf(stderr, "record-play: cannot read %s\n", clip.c_str());
    return 1;
  }

  auto application = Gtk::Application::create("org.velmora.RecordPlay", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<Session> session;
  std::unique_ptr<MainLoopGapMeter> gaps;
  sigc::connection statusConnection;
  int status = 0;
  Scheduler::Job measurement;
  Scheduler::Job startLimit;

  application->signal_activate().connect([&] {
    ApplicationStyle::install();
    session = std::make_unique<Session>();
    application->add_window(session->window);
    statusConnection = session->player.signalTimeControlStatusChanged().connect([&] {
      if (session->player.timeControlStatus() != MediaPlayer::TimeControlStatus::playing) return;
      statusConnection.disconnect();
      if (arguments->quality && !startRecording(*session, *arguments)) {
        status = 1;
        application->quit();
        return;
      }
      gaps = std::make_unique<MainLoopGapMeter>();
      measurement = Scheduler::main().schedule(
          std::chrono::milliseconds(static_cast<long long>(arguments->seconds * 1000)), [&] {
            const double gap = gaps->longestMilliseconds();
            const MpvMediaPlayer& player = session->player;
            const std::int64_t dropped = player.integerProperty("frame-drop-count").value_or(0) +
                                         player.integerProperty("decoder-frame-drop-count").value_or(0);
            if (arguments->quality && !finishRecording(*session)) status = 1;
            const double cpu = cpuSeconds();
            std::printf("record=%s cpu=%.2f dropped=%lld gap=%.1f pictures=%llu\n", arguments->record.c_str(), cpu,
                        static_cast<long long>(dropped), gap, static_cast<unsigned long long>(session->pictures));
            std::fflush(stdout);
            application->quit();
          });
    });
    startLimit = Scheduler::main().schedule(std::chrono::seconds(30), [&] {
      if (!statusConnection.connected()) return;
      std::fprintf(stderr, "record-play: %s did not start playing\n", clip.c_str());
      status = 1;
      application->quit();
    });
    session->window.present();
    session->model.play(*url, url->lastPathComponent(), LiveStream::no);
  });
  application->signal_shutdown().connect([&] {
    gaps.reset();
    session.reset();
  });

  const int result = application->run(1, argv);
  return status != 0 ? status : result;
}
