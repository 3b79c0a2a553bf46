#pragma once

#include <sys/types.h>

// Plays a steady tone of `frequency` Hz through ffmpeg to the default output
// for `seconds`, in real time, until it ends or the object goes away.
class TonePlayer {
public:
  TonePlayer(int frequency, double seconds);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  bool isRunning() const { return player_ > 0; }

private:
  pid_t player_ = -1;
};
