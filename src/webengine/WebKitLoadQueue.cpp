/*
 * Starts loads at once, or holds them in order until WebKit has taken the latest proxy change.
 */
#include "webengine/WebKitLoadQueue.h"

#include "webengine/WebKitNetworkProxy.h"

void WebKitLoadQueue::start(std::function<void()> load) {
  if (waiting_.empty() && !WebKitNetworkProxy::changing()) {
    load();
    return;
  }
  waiting_.push_back(std::move(load));
  waitForProxy();
}

void WebKitLoadQueue::waitForProxy() {
  if (*waitingForProxy_) return;
  *waitingForProxy_ = true;
  WebKitNetworkProxy::whenApplied([this, alive = std::weak_ptr<bool>(waitingForProxy_)] {
    // Checked before `this` is touched: the queue may have been destroyed during the wait.
    if (alive.expired()) return;
    *waitingForProxy_ = false;
    startWaiting();
  });
}

void WebKitLoadQueue::startWaiting() {
  // One at a time: a load may ask for another, which goes after the rest.
  while (!waiting_.empty() && !WebKitNetworkProxy::changing()) {
    // Taken out before it runs, since the load may itself add to or clear the queue.
    auto load = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    load();
  }
  if (!waiting_.empty()) waitForProxy();
}
