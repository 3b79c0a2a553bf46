#pragma once

#include <functional>
#include <string>

// The small floating panel shown while a recording runs: a time label and a
// "Stop Recording" button. Main thread only; at most one panel is shown.
class RecordingPanelPort {
public:
  // The wide panel has room for the time left under a stop-after limit.
  enum class Width { narrow, wide };

  virtual ~RecordingPanelPort() = default;
  // Shows a new panel with `text` in its label; its button runs `onStop` on
  // the main loop until hide().
  virtual void show(Width width, const std::string& text, std::function<void()> onStop) = 0;
  virtual void setText(const std::string& text) = 0;
  // Closes the panel; does nothing when none is shown.
  virtual void hide() = 0;
};
