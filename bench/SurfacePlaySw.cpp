// surface-play-sw CLIP [--seconds N] [--format bgra|bgr0] [--open-after-window]
//                 [--size WxH] [--mpv NAME=VALUE]...:
// plays CLIP in one window (700 × 430 unless --size says otherwise) as
// surface-play does, but with libmpv's software renderer: each new frame is
// scaled and converted by mpv on the CPU into a memory buffer at the
// picture's pixel size, and GTK shows that buffer as a memory texture in a
// plain widget's snapshot. No OpenGL context is made
// for the video, so under GSK_RENDERER=cairo no GL draws at all (GDK still
// opens EGL with the display).
// N seconds (default 20) after playback starts it prints one line and quits:
//   mode=sw cpu=S rendered=F dropped=D paints=P render_ms=R
// with the fields of surface-play; render_ms is the mean main-thread time of
// one render. With --gl-area it draws as the app does instead, through mpv's
// OpenGL render API into a GL area (mode=gl-area), with the same bare window
// around it, so the two ways of drawing differ in nothing else. With --seconds 0 it plays until it is ended (for
// first-frame-watch). The clip is opened before GTK starts, as the software
// renderer allows; --open-after-window opens it once the window is shown, as
// surface-play does. --mpv sets any mpv option before playback (scaler
// choices such as sws-scaler=fast-bilinear or sws-allow-zimg=no).
// A prototype harness for benchmarks (see playback-cpu.sh), not a user feature.
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gdk/gdk.h>
#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/glarea.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"

// After gtkmm: Xlib's macros clash with its names.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t integerProperty(mpv_handle* handle, const char* name) {
  std::int64_t value = 0;
  mpv_get_property(handle, name, MPV_FORMAT_INT64, &value);
  return value;
}

// What the measurement reads of either way of drawing.
class VideoCounters {
public:
  virtual ~VideoCounters() = default;
  virtual std::uint64_t framesRendered() const = 0;
  virtual double meanRenderMilliseconds() const = 0;
};

// mpv's update callback, on any of its threads, as one main-loop call of the
// area's onFrame() for however many came, when mpv has a new frame.
template <typename Area>
struct FrameWake {
  static void wake(void* data) {
    auto* area = static_cast<Area*>(data);
    if (area->pending_.exchange(true)) return;
    g_main_context_invoke(nullptr, &FrameWake::update, area);
  }

  static gboolean update(gpointer data) {
    auto* area = static_cast<Area*>(data);
    area->pending_ = false;
    if (area->context_ != nullptr && (mpv_render_context_update(area->context_) & MPV_RENDER_UPDATE_FRAME) != 0) {
      area->onFrame();
    }
    return G_SOURCE_REMOVE;
  }
};

// The yardstick: mpv's OpenGL render API drawing into a GL area's
// framebuffer, as the app's video area does, with nothing else around it.
// mpv's GL context exists only once the area is realized, so the clip is
// opened then (`onReady`).
class GlVideoArea final : public Gtk::GLArea, public VideoCounters {
public:
  GlVideoArea(mpv_handle* handle, std::function<void()> onReady) : handle_(handle), onReady_(std::move(onReady)) {
    set_hexpand(true);
    set_vexpand(true);
    set_auto_render(false);
  }

  std::uint64_t framesRendered() const override { return rendered_; }
  double meanRenderMilliseconds() const override { return rendered_ == 0 ? 0 : renderSeconds_ * 1000 / rendered_; }

protected:
  void on_realize() override {
    Gtk::GLArea::on_realize();
    make_current();
    if (gtk_gl_area_get_error(gobj()) != nullptr) return;
    const bool egl = epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT;
    mpv_opengl_init_params glInit{egl ? &GlVideoArea::eglAddress : &GlVideoArea::glxAddress, nullptr};
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&context_, handle_, parameters) < 0) {
      std::fprintf(stderr, "surface-play-sw: mpv cannot draw with this GL context\n");
      std::exit(1);
    }
    mpv_render_context_set_update_callback(context_, &FrameWake<GlVideoArea>::wake, this);
    if (onReady_) std::exchange(onReady_, nullptr)();
  }

  void on_unrealize() override {
    if (context_ != nullptr) {
      make_current();
      mpv_render_context_free(context_);
      context_ = nullptr;
    }
    Gtk::GLArea::on_unrealize();
  }

  bool on_render(const Glib::RefPtr<Gdk::GLContext>&) override {
    if (context_ == nullptr) return true;
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const int scale = get_scale_factor();
    mpv_opengl_fbo target{static_cast<int>(framebuffer), get_width() * scale, get_height() * scale, 0};
    int flipY = 1;
    int block = 0;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const auto start = Clock::now();
    mpv_render_context_render(context_, parameters);
    if (std::exchange(newFrame_, false)) {
      renderSeconds_ += std::chrono::duration<double>(Clock::now() - start).count();
      ++rendered_;
    }
    return true;
  }

private:
  static void* eglAddress(void*, const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
  static void* glxAddress(void*, const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
  }

  friend struct FrameWake<GlVideoArea>;
  void onFrame() {
    newFrame_ = true;
    queue_render();
  }

  mpv_handle* handle_;
  std::function<void()> onReady_;
  mpv_render_context* context_ = nullptr;
  std::atomic<bool> pending_{false};
  bool newFrame_ = false;
  std::uint64_t rendered_ = 0;
  double renderSeconds_ = 0;
};

// Shows the last frame mpv rendered into memory, stretched to the widget (the
// buffer is made at the widget's pixel size, so nothing is scaled here).
class SoftwareVideoArea final : public Gtk::Widget, public VideoCounters {
public:
  SoftwareVideoArea(mpv_render_context* context, std::string format) : context_(context), format_(std::move(format)) {
    set_hexpand(true);
    set_vexpand(true);
    mpv_render_context_set_update_callback(context_, &FrameWake<SoftwareVideoArea>::wake, this);
    // A frame may have come before the widget did.
    FrameWake<SoftwareVideoArea>::wake(this);
  }

  ~SoftwareVideoArea() override {
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
  }

  std::uint64_t framesRendered() const override { return rendered_; }
  double meanRenderMilliseconds() const override { return rendered_ == 0 ? 0 : renderSeconds_ * 1000 / rendered_; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    // mpv leaves the bars beside the picture transparent: black under them.
    GdkRGBA black{0, 0, 0, 1};
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    gtk_snapshot_append_color(snapshot->gobj(), &black, &bounds);
    if (texture_) gtk_snapshot_append_texture(snapshot->gobj(), texture_.get(), &bounds);
  }

  void size_allocate_vfunc(int width, int height, int baseline) override {
    Gtk::Widget::size_allocate_vfunc(width, height, baseline);
    // A new size needs a new picture even when the video is paused.
    renderFrame();
  }

private:
  friend struct FrameWake<SoftwareVideoArea>;
  void onFrame() { renderFrame(); }

  void renderFrame() {
    const int scale = get_scale_factor();
    const int width = get_width() * scale;
    const int height = get_height() * scale;
    if (width <= 0 || height <= 0) return;
    // Stride and start on 64 bytes, as mpv's SIMD paths want.
    const std::size_t stride = (static_cast<std::size_t>(width) * 4 + 63) & ~std::size_t{63};
    const std::size_t size = stride * static_cast<std::size_t>(height);
    void* pixels = std::aligned_alloc(64, size);
    if (pixels == nullptr) return;
    int sizes[2] = {width, height};
    std::size_t strideValue = stride;
    int block = 0;
    mpv_render_param parameters[] = {
        {MPV_RENDER_PARAM_SW_SIZE, sizes},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>(format_.c_str())},
        {MPV_RENDER_PARAM_SW_STRIDE, &strideValue},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const auto start = Clock::now();
    if (mpv_render_context_render(context_, parameters) < 0) {
      std::free(pixels);
      return;
    }
    if (format_ == "bgr0") {
      // The fourth byte is undefined; GTK 4.8 has no format that ignores it.
      auto* row = static_cast<std::uint8_t*>(pixels);
      for (int y = 0; y < height; ++y, row += stride) {
        for (int x = 0; x < width; ++x) row[x * 4 + 3] = 0xff;
      }
    }
    renderSeconds_ += std::chrono::duration<double>(Clock::now() - start).count();
    ++rendered_;
    const GBytesPtr bytes(g_bytes_new_with_free_func(pixels, size, std::free, pixels));
    texture_ = GObjectPtr<GdkTexture>::adopt(
        gdk_memory_texture_new(width, height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes.get(), stride));
    queue_draw();
  }

  mpv_render_context* context_ = nullptr;
  std::string format_;
  std::atomic<bool> pending_{false};
  GObjectPtr<GdkTexture> texture_;
  std::uint64_t rendered_ = 0;
  double renderSeconds_ = 0;
};

struct Arguments {
  std::filesystem::path clip;
  double seconds = 20;
  std::string format = "bgra";
  bool openAfterWindow = false;
  bool glArea = false;
  int width = 700;
  int height = 430;
  std::vector<std::pair<std::string, std::string>> mpvOptions;
};

bool parse(int argc, char** argv, Arguments& arguments) {
  bool haveClip = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view word = argv[index];
    if (word == "--seconds" && index + 1 < argc) {
      char* end = nullptr;
      arguments.seconds = std::strtod(argv[++index], &end);
      if (*end != '\0' || arguments.seconds < 0) return false;
    } else if (word == "--format" && index + 1 < argc) {
      arguments.format = argv[++index];
      if (arguments.format != "bgra" && arguments.format != "bgr0") return false;
    } else if (word == "--size" && index + 1 < argc) {
      if (std::sscanf(argv[++index], "%dx%d", &arguments.width, &arguments.height) != 2 || arguments.width <= 0 ||
          arguments.height <= 0) {
        return false;
      }
    } else if (word == "--gl-area") {
      arguments.glArea = true;
    } else if (word == "--open-after-window") {
      arguments.openAfterWindow = true;
    } else if (word == "--mpv" && index + 1 < argc) {
      const std::string_view option = argv[++index];
      const auto equals = option.find('=');
      if (equals == std::string_view::npos) return false;
      arguments.mpvOptions.emplace_back(option.substr(0, equals), option.substr(equals + 1));
    } else if (!haveClip && !word.starts_with("--")) {
      arguments.clip = word;
      haveClip = true;
    } else {
      return false;
    }
  }
  return haveClip;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!parse(argc, argv, arguments)) {
    std::fprintf(stderr, "usage: surface-play-sw CLIP [--seconds N] [--format bgra|bgr0] [--open-after-window] [--size WxH] [--gl-area] [--mpv NAME=VALUE]...\n");
    return 2;
  }
  const std::string clip = std::filesystem::absolute(arguments.clip).string();

  // As the app does: the player is made and the clip opened first, so mpv
  // probes and decodes while GTK starts.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (handle == nullptr) return 1;
  const std::pair<const char*, const char*> options[] = {
      {"vo", "libmpv"}, {"ao", "null"}, {"idle", "yes"}, {"keep-open", "yes"}, {"ytdl", "no"},
      {"load-scripts", "no"}, {"config", "no"}, {"osc", "no"}, {"terminal", "no"},
      {"input-default-bindings", "no"}, {"audio-display", "no"},
  };
  for (const auto& [name, value] : options) mpv_set_option_string(handle, name, value);
  for (const auto& [name, value] : arguments.mpvOptions) {
    if (mpv_set_option_string(handle, name.c_str(), value.c_str()) < 0) {
      std::fprintf(stderr, "surface-play-sw: mpv refused %s=%s\n", name.c_str(), value.c_str());
      return 2;
    }
  }
  if (mpv_initialize(handle) < 0) return 1;
  // The software renderer needs no GL context, so it is made before the clip
  // is opened and the video output starts with the file.
  mpv_render_param parameters[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* context = nullptr;
  if (!arguments.glArea && mpv_render_context_create(&context, handle, parameters) < 0) {
    std::fprintf(stderr, "surface-play-sw: mpv has no software renderer\n");
    return 1;
  }
  const char* load[] = {"loadfile", clip.c_str(), nullptr};
  // The GL area's render context comes with its realize: the clip then.
  const bool openLater = arguments.openAfterWindow || arguments.glArea;
  if (!openLater) mpv_command(handle, load);

  auto application = Gtk::Application::create("org.velmora.SurfacePlaySw", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<Gtk::Window> window;
  VideoCounters* area = nullptr;
  std::uint64_t paints = 0;
  bool started = false;
  int status = 0;
  sigc::connection eventsConnection;
  sigc::connection measurement;
  sigc::connection startLimit;

  application->signal_activate().connect([&] {
    window = std::make_unique<Gtk::Window>();
    if (arguments.glArea) {
      auto* glArea = Gtk::make_managed<GlVideoArea>(handle, [&] { mpv_command(handle, load); });
      window->set_child(*glArea);
      area = glArea;
    } else {
      auto* softwareArea = Gtk::make_managed<SoftwareVideoArea>(context, arguments.format);
      window->set_child(*softwareArea);
      area = softwareArea;
    }
    window->set_default_size(arguments.width, arguments.height);
    application->add_window(*window);
    window->present();
    if (arguments.openAfterWindow && !arguments.glArea) mpv_command(handle, load);
    if (auto surface = window->get_surface()) {
      surface->get_frame_clock()->signal_paint().connect([&] { ++paints; });
    }
    // mpv's events, read on the main loop; the clock starts when playback
    // does, as in surface-play.
    eventsConnection = Glib::signal_timeout().connect(
        [&] {
          for (;;) {
            mpv_event* event = mpv_wait_event(handle, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            if (event->event_id != MPV_EVENT_PLAYBACK_RESTART || started) continue;
            started = true;
            if (arguments.seconds == 0) continue;
            measurement = Glib::signal_timeout().connect(
                [&] {
                  const double cpu = cpuSeconds();
                  const std::int64_t dropped =
                      integerProperty(handle, "frame-drop-count") + integerProperty(handle, "decoder-frame-drop-count");
                  std::printf("mode=%s cpu=%.2f rendered=%llu dropped=%lld paints=%llu render_ms=%.2f\n", arguments.glArea ? "gl-area" : "sw", cpu,
                              static_cast<unsigned long long>(area->framesRendered()),
                              static_cast<long long>(dropped), static_cast<unsigned long long>(paints),
                              area->meanRenderMilliseconds());
                  std::fflush(stdout);
                  application->quit();
                  return false;
                },
                static_cast<unsigned>(arguments.seconds * 1000));
          }
          return true;
        },
        20);
    startLimit = Glib::signal_timeout().connect_seconds(
        [&] {
          if (started) return false;
          std::fprintf(stderr, "surface-play-sw: %s did not start playing\n", clip.c_str());
          status = 1;
          application->quit();
          return false;
        },
        30);
  });
  application->signal_shutdown().connect([&] {
    eventsConnection.disconnect();
    measurement.disconnect();
    startLimit.disconnect();
    window.reset();
  });

  const int result = application->run(1, argv);
  if (context != nullptr) mpv_render_context_free(context);
  mpv_terminate_destroy(handle);
  return status != 0 ? status : result;
}
