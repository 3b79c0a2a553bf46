#pragma once

#include <chrono>
#include <functional>

// Spins the default GLib main context until `condition` holds or `timeout`
// passes; returns whether the condition held. Tests wait on readiness with
// this instead of sleeping.
bool runMainLoopUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs whatever the default main context has ready now, without blocking.
void drainMainLoop();
