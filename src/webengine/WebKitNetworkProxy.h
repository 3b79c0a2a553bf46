#pragma once

#include <functional>

#include "toolkit/FinderWebEngine.h"

// The proxy of WebKit's default network session (see FinderWebEngine.h).
// Main thread only.
namespace WebKitNetworkProxy {

// The credentials that answer a proxy's challenge; null when there are none.
const WebEngine::ProxyCredentials* credentials();

// WebKit hands a change to its network process and applies it there later;
// until it has, a new load may still go the old way. True from a change
// until WebKit has taken the latest one.
bool changing();
// Runs `then` on the main loop once WebKit has taken the latest change; now
// when none is on its way.
void whenApplied(std::function<void()> then);

}  // namespace WebKitNetworkProxy
