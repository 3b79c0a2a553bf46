#pragma once

#include <functional>
#include <memory>
#include <vector>

// One view's loads, held back while a proxy change is on its way to WebKit's
// network process: WebKit applies it there later, so a load started right
// away could still go the old way. They then start in the order asked.
// Main thread only.
class WebKitLoadQueue {
public:
  WebKitLoadQueue() = default;
  WebKitLoadQueue(const WebKitLoadQueue&) = delete;
  WebKitLoadQueue& operator=(const WebKitLoadQueue&) = delete;

  // Runs `load` now when nothing waits, else after the loads before it.
  void start(std::function<void()> load);
  // Drops the loads that have not started.
  void clear() { waiting_.clear(); }

private:
  void waitForProxy();
  void startWaiting();

  std::vector<std::function<void()>> waiting_;
  // Whether a wait for the proxy is asked for; gone with the queue.
  std::shared_ptr<bool> waitingForProxy_ = std::make_shared<bool>(false);
};
