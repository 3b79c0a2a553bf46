/*
 * Turns one navigation into a decision through early returns, where the first rule that fits wins:
 * blocking off, ad address, new window, then link click. It keeps no state, so the answer depends
 * only on the arguments and the blocker's current settings.
 */
#include "V3E8Vadazoz/engine/SnifferNavigationPolicy.h"

#include <string>

#include "V3E8Vadazoz/engine/FinderText.h"

namespace SnifferNavigationPolicy {

namespace {

Decision loadHereIfWeb(const Url& url) { return url.isWebURL() ? Decision::loadHere : Decision::ignore; }

}  // namespace

Decision decide(const SnifferAdBlocker& blocker, std::string_view currentHost, const Navigation& navigation) {
  if (!blocker.isEnabled.get()) {
    return navigation.isNewWindow ? loadHereIfWeb(navigation.url) : Decision::use;
  }
  if (blocker.isAdOrPopupURL(navigation.url)) return Decision::ignore;
  const std::string current = FinderText::lowercased(currentHost);
  const std::string target = FinderText::lowercased(navigation.url.host().value_or(""));
  const bool bothHosts = !current.empty() && !target.empty();
  if (navigation.isNewWindow) {
    // Both hosts must be known, so a pop-up from an empty tab is ignored.
    const bool sameSite = bothHosts && navigation.isLinkClick && SnifferAdBlocker::isSameOrSubdomain(current, target);
    return sameSite ? loadHereIfWeb(navigation.url) : Decision::ignore;
  }
  // Redirects, typed addresses and other non-click loads pass here once the ad check has let them
  // through.
  if (!navigation.isLinkClick || !bothHosts) return Decision::use;
  if (SnifferAdBlocker::isSameOrSubdomain(current, target)) return Decision::use;
  return blocker.isSuspiciousCrossDomainRedirect(current, navigation.url) ? Decision::ignore : Decision::use;
}

}  // namespace SnifferNavigationPolicy
