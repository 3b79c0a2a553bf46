#pragma once

#include <string_view>

#include "V3E8Vadazoz/engine/SnifferAdBlocker.h"
#include "platform/Url.h"

// How a finder tab answers a navigation its page or its user starts: the ad
// blocker's policy, and pop-up windows turned into loads in the tab itself.
// Pure: it asks only the blocker.
namespace SnifferNavigationPolicy {

enum class Decision {
  use,
  ignore,
  // Ignore the request and load its address in the tab instead.
  loadHere,
};

struct Navigation {
  Url url;
  // The request names no frame to load into (a pop-up, a target=_blank link).
  bool isNewWindow = false;
  // The user followed a link.
  bool isLinkClick = false;
};

// `currentHost` is the host of the page the tab shows, empty when none.
// Only web addresses are ever loaded here: a page-supplied javascript: or
// file: address loaded from outside the page would run with its rights.
// With blocking on, an ad is ignored; a link click to another site is
// ignored only when it looks like an ad's jump (a frame's own navigations,
// embedded players included, are never held to the page's site); a new
// window opens here only for a link click to the same site.
Decision decide(const SnifferAdBlocker& blocker, std::string_view currentHost, const Navigation& navigation);

}  // namespace SnifferNavigationPolicy
