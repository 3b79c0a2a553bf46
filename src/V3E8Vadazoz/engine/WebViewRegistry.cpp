/*
 * Holds web views through weak pointers and drops expired entries at the start of add() and
 * liveViews() and during remove(). Between calls dead entries may remain, and size() counts them
 * too.
 */
#include "V3E8Vadazoz/engine/WebViewRegistry.h"

#include <algorithm>

void WebViewRegistry::dropDeadViews() {
  std::erase_if(views_, [](const std::weak_ptr<RegisteredWebView>& view) { return view.expired(); });
}

bool WebViewRegistry::add(const std::shared_ptr<RegisteredWebView>& view) {
  dropDeadViews();
  const bool listed = std::any_of(views_.begin(), views_.end(),
                                  [&](const std::weak_ptr<RegisteredWebView>& entry) { return entry.lock() == view; });
  if (listed) return false;
  views_.push_back(view);
  return true;
}

void WebViewRegistry::remove(const RegisteredWebView& view) {
  std::erase_if(views_, [&](const std::weak_ptr<RegisteredWebView>& entry) {
    const auto live = entry.lock();
    // Compared by address, as the caller has only a reference. A view already in its destructor no
    // longer locks, so the first test removes it.
    return !live || live.get() == &view;
  });
}

std::vector<std::shared_ptr<RegisteredWebView>> WebViewRegistry::liveViews() {
  dropDeadViews();
  std::vector<std::shared_ptr<RegisteredWebView>> live;
  live.reserve(views_.size());
  for (const auto& entry : views_) {
    if (auto view = entry.lock()) live.push_back(std::move(view));
  }
  return live;
}
