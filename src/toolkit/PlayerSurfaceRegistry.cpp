/*
 * Holds the one registry, built on the first call.
 */
#include "toolkit/PlayerSurfaceRegistry.h"

PlayerSurfaceRegistry& PlayerSurfaceRegistry::shared() {
  static PlayerSurfaceRegistry registry;
  return registry;
}
