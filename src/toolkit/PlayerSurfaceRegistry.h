#pragma once

#include "toolkit/PlayerRecordingSurface.h"

// Where the player view now on screen is found. Player views register
// themselves when made or updated and leave when they go away, but only if
// the registry still points to them, so a newer view is never removed by an
// older one. Main thread only.
class PlayerSurfaceRegistry {
public:
  static PlayerSurfaceRegistry& shared();

  // The registered surface, or null.
  PlayerRecordingSurface* surface() const { return surface_; }
  void setSurface(PlayerRecordingSurface& surface) { surface_ = &surface; }
  // Empties the registry if `surface` is the registered one.
  void removeSurface(const PlayerRecordingSurface& surface) {
    if (surface_ == &surface) surface_ = nullptr;
  }

private:
  PlayerRecordingSurface* surface_ = nullptr;
};
