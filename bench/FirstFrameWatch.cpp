// first-frame-watch: how long a player takes from launch to its first
// picture. Starts the command after "--", then watches a grid of points on
// the X screen until one shows the pure red of the bench's clip, and prints
// the milliseconds since the launch. The player is then ended (SIGTERM, then
// SIGKILL). Exits 1 when no red appeared within the time limit.
//
//   first-frame-watch SECONDS -- COMMAND [ARGUMENTS...]
//
// Watching the screen rather than a player's own log treats every player
// alike: the time counts until the picture is really on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

bool isRed(unsigned long pixel, const Visual* visual) {
  const auto channel = [pixel](unsigned long mask) {
    if (mask == 0) return 0UL;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) ++shift;
    return ((pixel & mask) >> shift) * 255UL / (mask >> shift);
  };
  return channel(visual->red_mask) > 200 && channel(visual->green_mask) < 60 && channel(visual->blue_mask) < 60;
}

// Whether any point of a 100 px grid over the screen shows red.
bool screenShowsRed(Display* display) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const Visual* visual = DefaultVisual(display, screen);
  const int width = DisplayWidth(display, screen);
  const int height = DisplayHeight(display, screen);
  for (int y = 50; y < height; y += 100) {
    // One row of the screen a grab: few round trips, little copying.
    std::unique_ptr<XImage, ImageDestroyer> row(XGetImage(display, root, 0, y, width, 1, AllPlanes, ZPixmap));
    if (!row) continue;
    for (int x = 50; x < width; x += 100) {
      if (isRed(XGetPixel(row.get(), x, 0), visual)) return true;
    }
  }
  return false;
}

void endChild(pid_t child) {
  kill(child, SIGTERM);
  for (int waited = 0; waited < 200; ++waited) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[2]) != "--") {
    std::fprintf(stderr, "usage: %s SECONDS -- COMMAND [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const double limit = std::atof(argv[1]);
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "%s: no X display\n", argv[0]);
    return 2;
  }
  if (screenShowsRed(display.get())) {
    std::fprintf(stderr, "%s: the screen shows red before the launch\n", argv[0]);
    return 2;
  }

  const auto launched = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  if (child < 0) {
    std::perror("fork");
    return 2;
  }

  const auto deadline = launched + std::chrono::duration<double>(limit);
  bool seen = false;
  while (Clock::now() < deadline) {
    if (screenShowsRed(display.get())) {
      seen = true;
      break;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "%s: %s ended before showing a picture\n", argv[0], argv[3]);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
  endChild(child);
  if (!seen) {
    std::fprintf(stderr, "%s: no picture within %g s\n", argv[0], limit);
    return 1;
  }
  std::printf("%.0f\n", milliseconds);
  return 0;
}
