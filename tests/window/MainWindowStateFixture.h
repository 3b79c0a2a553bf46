#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "playback/LocalM3UStore.h"
#include "playback/PlayerModel.h"
#include "recording/PlayerRecordingController.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedFileChooser.h"
#include "support/ScriptedHttpClient.h"
#include "support/ScriptedMediaPlayer.h"
#include "support/ScriptedRecording.h"
#include "support/TemporaryDirectory.h"
#include "window/MainWindowState.h"

// Keeps what the window's state asks of the finder.
class ScriptedSnifferWindow final : public SnifferWindowPort {
public:
  void show(OpenStream onOpenStream) override {
    ++shows;
    handlers.push_back(std::move(onOpenStream));
  }
  int shows = 0;
  std::vector<OpenStream> handlers;
};

class ScriptedWindow final : public WindowPort {
public:
  void presentMainWindow() override { ++presented; }
  int presented = 0;

  // The window facts as a test sets them, and the cursor hides asked for.
  WindowId keyWindow() const override { return key; }
  bool isPointerOverPlayer(WindowId window) const override { return window == pointerOverPlayerIn; }
  void hideCursorUntilMouseMoves() override { ++cursorHides; }
  WindowId key = nullptr;
  WindowId pointerOverPlayerIn = nullptr;
  int cursorHides = 0;
};

// The window's state over the real model (on a scripted player), the real
// saved-link store over a settings file of its own, and the real recorder
// over a scripted capture, all on a manual clock.
class MainWindowStateFixture : public testing::Test {
protected:
  void run(Scheduler::Duration duration = Scheduler::Duration::zero()) { scheduler.advance(duration); }

  // Types `text` into the address field one character (byte) at a time,
  // `pause` apart, as the field reports each keystroke.
  void typeAddress(std::string_view text, Scheduler::Duration pause) {
    for (std::size_t length = 1; length <= text.size(); ++length) {
      if (length > 1) run(pause);
      state.editAddress(std::string(text.substr(0, length)));
    }
  }

  TemporaryDirectory directory;
  ManualScheduler scheduler;
  ScriptedMediaPlayer player;
  ScriptedHttpClient http;
  ScriptedFileChooser chooser{scheduler};
  PlayerModel model{{player, http, chooser, scheduler}};
  UserDefaults defaults{directory / "defaults.json"};
  LocalM3UStore store{defaults, scheduler};
  ScriptedCaptureProvider captureProvider;
  ScriptedDestinationChooser destinationChooser;
  ScriptedPanel recordingPanel;
  PlayerRecordingController recorder{{captureProvider, destinationChooser, recordingPanel, scheduler}};
  ScriptedSnifferWindow finder;
  ScriptedWindow window;
  NotificationCenter notifications;
  MainWindowState state{{model, recorder, finder, store, window, notifications, scheduler}};
};
