/*
 * Connects the ad blocker and the proxy manager to the toolkit. The first call of shared() builds
 * both, and later calls return the same object. Two adapters without state of their own pass rule
 * lists to FinderContentRules and proxy addresses to FinderNetworkProxy.
 */
#include "V3E8Vadazoz/ui/SnifferWebServices.h"

#include "platform/UserDefaults.h"
#include "toolkit/FinderContentRules.h"
#include "toolkit/FinderNetworkProxy.h"

namespace {

// WebKit keeps the compiled list itself: the blocker's handle only stands for it.
class CompiledRules final : public ContentRuleList {};

}  // namespace

// Hands out the static pointer by reference, so shared() can fill it while finishPendingWrites()
// can look at it without creating the services.
SnifferWebServices*& SnifferWebServices::instance() {
  static SnifferWebServices* services = nullptr;
  return services;
}

SnifferWebServices& SnifferWebServices::shared() {
  auto*& services = instance();
  if (!services) services = new SnifferWebServices();
  return *services;
}

void SnifferWebServices::finishPendingWrites() {
  if (auto* services = instance()) services->proxy_->finishPendingWrites();
}

SnifferWebServices::SnifferWebServices() {
  adBlocker_ = std::make_unique<SnifferAdBlocker>(UserDefaults::standard(), compiler_);
  proxy_ = std::make_unique<SnifferProxyManager>(UserDefaults::standard(), passwords_, sessionProxy_);
}

void SnifferWebServices::attachRules(bool attached) {
  // Repeats end here: of the requests true, true, false, only the first and third go on.
  if (attached == rulesAttached_) return;
  rulesAttached_ = attached;
  FinderContentRules::shared().setAttached(attached);
}

void SnifferWebServices::Compiler::compile(const std::string& identifier, const std::string& json,
                                           Completion completion) {
  FinderContentRules::shared().compile(identifier, json,
                                       [completion = std::move(completion)](std::optional<std::string> error) {
                                         // An error reaches the blocker only as a null list; its
                                         // text is dropped.
                                         completion(error ? nullptr : std::make_shared<const CompiledRules>());
                                       });
}

void SnifferWebServices::SessionProxy::apply(const std::optional<std::string>& proxyUri) {
  if (!proxyUri) {
    // Here the whole configuration is absent, unlike below, where only its last two fields are.
    FinderNetworkProxy::apply(std::nullopt);
    return;
  }
  // The address carries the user information; the session answers an HTTP
  // proxy's challenge from it.
  FinderNetworkProxy::apply(FinderNetworkProxy::Configuration{*proxyUri, std::nullopt, std::nullopt});
}
