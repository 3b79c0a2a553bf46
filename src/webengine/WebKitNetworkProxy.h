#pragma once

#include "toolkit/FinderWebEngine.h"

// The proxy of WebKit's default network session (see FinderWebEngine.h).
// Main thread only.
namespace WebKitNetworkProxy {

// The credentials that answer a proxy's challenge; null when there are none.
const WebEngine::ProxyCredentials* credentials();

}  // namespace WebKitNetworkProxy
