#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/VelmoraApp.h"
#include "platform/Scheduler.h"

// Options for an application of the test's own: a unique id, and mpv with
// `player`'s outputs (none by default).
inline VelmoraApp::Options testOptions(Gio::Application::Flags flags = Gio::Application::Flags::NON_UNIQUE,
                                       MpvMediaPlayer::Options player = {"null", "null"}) {
  static int count = 0;
  VelmoraApp::Options options;
  options.applicationID = "org.velmora.VelmoraTest.p" + std::to_string(getpid()) + "n" + std::to_string(++count);
  options.extraFlags = flags;
  options.player = std::move(player);
  return options;
}

// Runs the application with `arguments`; `step` is called every 20 ms once
// the main window exists, until it returns true, and then the window is
// closed, which must end run(). Fails the test after `timeLimit`.
inline int runApp(VelmoraApp& app, std::vector<std::string> arguments, std::function<bool()> step,
                  std::chrono::seconds timeLimit = std::chrono::seconds(20)) {
  arguments.insert(arguments.begin(), "velmora");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  bool finished = false;
  Scheduler::Job ticker;
  // A step may run the main loop itself (a key tap, a window manager
  // starting); the ticks meanwhile must not run it again inside itself.
  bool stepping = false;
  std::function<void()> tick = [&] {
    ticker = Scheduler::main().schedule(std::chrono::milliseconds(20), tick);
    if (!app.mainWindow() || finished || stepping) return;
    const bool timedOut = std::chrono::steady_clock::now() > deadline;
    stepping = true;
    const bool done = step();
    stepping = false;
    if (done || timedOut) {
      EXPECT_FALSE(timedOut) << "the test's steps did not finish";
      finished = true;
      app.mainWindow()->close();
    }
  };
  ticker = Scheduler::main().schedule(std::chrono::milliseconds(20), tick);
  const int status = app.run(static_cast<int>(argv.size() - 1), argv.data());
  ticker.cancel();
  EXPECT_TRUE(finished);
  return status;
}

