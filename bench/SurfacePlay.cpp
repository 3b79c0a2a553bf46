// surface-play CLIP [--mode normal|fill|rotate|manual|smart] [--seconds N]
//              [--window surface|main] [--full-screen]:
// plays CLIP in one 700 × 430 window holding the player surface, put together
// as the app puts it together (libmpv drawing through the render API, OpenCV
// face finding, the playback model), in the given display mode; with
// --window main, in Velmora's main window instead, with its control bar
// under the picture and its time moving; with --full-screen, the window
// fills the screen. The picture is drawn as the app
// draws it: with OpenGL, or with mpv's software renderer where OpenGL is
// software only or VELMORA_VIDEO_OUTPUT=software; GTK's renderer is left to
// GSK_RENDERER. N seconds
// (default 20) after playback starts it prints one line and quits:
//   mode=M cpu=S rendered=F dropped=D paints=P picture=WxH
// cpu: user + system seconds of the whole process, every thread included.
// rendered: new frames mpv handed to the video area and that were drawn.
// dropped: mpv's frame-drop-count (frames the video output threw away because
// they came too late to show) plus decoder-frame-drop-count (frames the
// decoder skipped to catch up). mpv's vo-delayed-frame-count and
// mistimed-frame-count count only in its display-synced modes, which are not
// in use here (video-sync is left at audio), so they would always read 0.
// paints: frames GTK drew in the window; more than rendered only where the
// picture moved between frames (Smart Reframe easing its pan).
// picture: the video output's size in the window, in logical pixels.
// A harness for benchmarks (see playback-cpu.sh), not a user feature. Sound
// goes to mpv's null output, so no sound server is needed.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gdkmm/display.h>
#include <gdkmm/frameclock.h>
#include <gdkmm/monitor.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "platform/MpvMediaPlayer.h"
#include "platform/Scheduler.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "surface/MpvVideoOutput.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "surface/OpenCvFaceSource.h"
#include "surface/PlayerSurface.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/ApplicationStyle.h"
#include "window/MainWindow.h"

namespace {

// Nothing here ever asks for a file.
class NoFileChooser final : public FileChooser {
public:
  void chooseFile(const Options&, Completion completion) override { completion(std::nullopt); }
};

struct ModeName {
  const char* name;
  PortraitDisplayMode mode;
};
constexpr ModeName modeNames[] = {
    {"normal", PortraitDisplayMode::normal}, {"fill", PortraitDisplayMode::fill},
    {"rotate", PortraitDisplayMode::rotate}, {"manual", PortraitDisplayMode::manual},
    {"smart", PortraitDisplayMode::smart},
};

std::optional<PortraitDisplayMode> modeNamed(std::string_view text) {
  for (const auto& entry : modeNames) {
    if (text == entry.name) return entry.mode;
  }
  return std::nullopt;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

enum class WindowKind { surface, main };

struct Arguments {
  std::filesystem::path clip;
  const char* modeName = "normal";
  PortraitDisplayMode mode = PortraitDisplayMode::normal;
  double seconds = 20;
  WindowKind window = WindowKind::surface;
  bool fullScreen = false;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments arguments;
  bool haveClip = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view word = argv[index];
    if (word == "--mode" && index + 1 < argc) {
      arguments.modeName = argv[++index];
      const auto mode = modeNamed(arguments.modeName);
      if (!mode) return std::nullopt;
      arguments.mode = *mode;
    } else if (word == "--seconds" && index + 1 < argc) {
      char* end = nullptr;
      arguments.seconds = std::strtod(argv[++index], &end);
      if (*end != '\0' || !(arguments.seconds > 0)) return std::nullopt;
    } else if (word == "--window" && index + 1 < argc) {
      const std::string_view kind = argv[++index];
      if (kind != "surface" && kind != "main") return std::nullopt;
      arguments.window = kind == "main" ? WindowKind::main : WindowKind::surface;
    } else if (word == "--full-screen") {
      arguments.fullScreen = true;
    } else if (!haveClip && !word.starts_with("--")) {
      arguments.clip = word;
      haveClip = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveClip) return std::nullopt;
  return arguments;
}

// What the window shows, made once GTK runs and gone before it stops; members
// go in reverse order, so the window before the area and the area before the
// player, as in the app.
struct Session {
  explicit Session(const Arguments& arguments)
      : player({.videoOutput = "libmpv", .audioOutput = "null"}),
        model(PlayerModel::Services{player, http, chooser}),
        faces(player),
        output(MpvVideoOutput::create(player)),
        videoArea(*output) {
    model.setWebPlayerRegistries(&YouTubePlayerRegistry::shared(), &OKVideoPlayerRegistry::shared());
    if (arguments.window == WindowKind::main) {
      auto main = std::make_unique<MainWindow>(MainWindow::Services{model, videoArea, faces});
      main->state().selectDisplayMode(arguments.mode);
      window = std::move(main);
    } else {
      window = std::make_unique<Gtk::Window>();
      auto* surface = Gtk::make_managed<PlayerSurface>(model, player, videoArea, faces);
      surface->set_size_request(520, 360);
      window->set_child(*surface);
      window->add_css_class("velmora-player-window");
      surface->setPortraitMode(arguments.mode);
    }
    window->set_default_size(700, 430);
  }

  MpvMediaPlayer player;
  SoupHttpClient http;
  NoFileChooser chooser;
  PlayerModel model;
  OpenCvFaceSource faces;
  std::unique_ptr<MpvVideoOutput> output;
  MpvVideoOutput& videoArea;
  std::unique_ptr<Gtk::Window> window;
  std::uint64_t paints = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: surface-play CLIP [--mode normal|fill|rotate|manual|smart] [--seconds N] [--window surface|main] [--full-screen]\n");
    return 2;
  }
  const std::filesystem::path clip = std::filesystem::absolute(arguments->clip);
  const std::optional<Url> url = Url::fromFilePath(clip.string());
  if (!url || !std::filesystem::is_regular_file(clip)) {
    std::fprintf(stderr, "surface-play: cannot read %s\n", clip.c_str());
    return 1;
  }

  auto application = Gtk::Application::create("org.velmora.SurfacePlay", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<Session> session;
  sigc::connection statusConnection;
  int status = 0;
  Scheduler::Job measurement;
  Scheduler::Job startLimit;

  application->signal_activate().connect([&] {
    // As the app does at start-up: the surface's black ground and symbols.
    ApplicationStyle::install();
    session = std::make_unique<Session>(*arguments);
    application->add_window(*session->window);
    // The clock starts when the picture starts moving, not at launch.
    statusConnection = session->player.signalTimeControlStatusChanged().connect([&] {
      if (session->player.timeControlStatus() != MediaPlayer::TimeControlStatus::playing) return;
      statusConnection.disconnect();
      measurement = Scheduler::main().schedule(
          std::chrono::milliseconds(static_cast<long long>(arguments->seconds * 1000)), [&] {
            const double cpu = cpuSeconds();
            const MpvMediaPlayer& player = session->player;
            const std::int64_t dropped = player.integerProperty("frame-drop-count").value_or(0) +
                                         player.integerProperty("decoder-frame-drop-count").value_or(0);
            Gtk::Widget& picture = session->videoArea.widget();
            std::printf("mode=%s cpu=%.2f rendered=%llu dropped=%lld paints=%llu picture=%dx%d\n",
                        arguments->modeName, cpu,
                        static_cast<unsigned long long>(session->videoArea.videoFramesRendered()),
                        static_cast<long long>(dropped), static_cast<unsigned long long>(session->paints),
                        picture.get_width(), picture.get_height());
            std::fflush(stdout);
            application->quit();
          });
    });
    // A clip that never plays must not keep the bench waiting.
    startLimit = Scheduler::main().schedule(std::chrono::seconds(30), [&] {
      if (!statusConnection.connected()) return;
      std::fprintf(stderr, "surface-play: %s did not start playing\n", clip.c_str());
      status = 1;
      application->quit();
    });
    if (arguments->fullScreen) {
      // A virtual X server has no window manager to honour the request, so
      // the window is also made the screen's size.
      GdkRectangle screen{0, 0, 1920, 1080};
      if (auto display = Gdk::Display::get_default()) {
        if (auto monitor = std::dynamic_pointer_cast<Gdk::Monitor>(display->get_monitors()->get_object(0))) {
          Gdk::Rectangle geometry;
          monitor->get_geometry(geometry);
          screen = *geometry.gobj();
        }
      }
      session->window->set_default_size(screen.width, screen.height);
      session->window->set_decorated(false);
      session->window->fullscreen();
    }
    session->window->present();
    if (auto surface = session->window->get_surface()) {
      surface->get_frame_clock()->signal_paint().connect([&] { ++session->paints; });
    }
    session->model.play(*url, url->lastPathComponent(), LiveStream::no);
  });
  application->signal_shutdown().connect([&] { session.reset(); });

  // The options are ours; GTK sees none.
  const int result = application->run(1, argv);
  return status != 0 ? status : result;
}
