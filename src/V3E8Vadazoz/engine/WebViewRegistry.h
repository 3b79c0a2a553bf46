#pragma once

#include <memory>
#include <vector>

#include "V3E8Vadazoz/engine/RegisteredWebView.h"

// Web views held weakly, in registration order: a view that has gone is
// dropped before every pass, and the registry never keeps one alive. Main
// thread only.
class WebViewRegistry {
public:
  // Appends `view` unless it is listed already; returns whether it was added.
  bool add(const std::shared_ptr<RegisteredWebView>& view);
  // Removes `view` and every view that has gone.
  void remove(const RegisteredWebView& view);
  // The views still there, in order, after dropping those that have gone.
  std::vector<std::shared_ptr<RegisteredWebView>> liveViews();
  std::size_t size() const { return views_.size(); }

private:
  void dropDeadViews();

  std::vector<std::weak_ptr<RegisteredWebView>> views_;
};
