#pragma once

// What the playback model drives on an embedded web player (the YouTube page
// or the OK video page) while that page is the active source. Each call runs
// its page script later on the main loop and returns at once; with no web view
// on screen nothing happens.
class WebPlayerRegistry {
public:
  virtual ~WebPlayerRegistry() = default;
  virtual void togglePlayback() = 0;
  // Seconds relative to the position; negative goes back.
  virtual void skip(double seconds) = 0;
  // 0 to 1; also unmutes the page.
  virtual void setVolume(double volume) = 0;
  virtual void setMuted(bool muted) = 0;
};
