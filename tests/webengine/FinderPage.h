#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "toolkit/FinderWebView.h"

// What a finder view told its delegate, in order, with answers a test sets.
struct RecordingFinderDelegate : FinderWebViewDelegate {
  void resourceMessage(const FinderResourceMessage& message) override {
    ++calls;
    messages.push_back(message);
  }
  FinderPolicyAnswer navigationPolicy(const FinderNavigationAction& action) override {
    ++calls;
    actions.push_back(action);
    return navigationAnswer ? navigationAnswer(action) : FinderPolicyAnswer::use;
  }
  FinderPolicyAnswer responsePolicy(const FinderNavigationResponse& response) override {
    ++calls;
    responses.push_back(response);
    return FinderPolicyAnswer::use;
  }
  FinderPolicyAnswer popupRequested(const std::string& url) override {
    ++calls;
    popups.push_back(url);
    return popupAnswer;
  }
  void loadStarted() override {
    ++calls;
    events.push_back("started");
  }
  void loadFinished() override {
    ++calls;
    events.push_back("finished");
    ++finishedCount;
  }
  void loadFailed(const FinderLoadFailure& failure) override {
    ++calls;
    events.push_back("failed: " + failure.message.value_or("(quiet)"));
    ++failedCount;
  }
  void titleChanged() override { ++calls; }

  bool hasMessageFor(const std::string& url) const {
    for (const auto& message : messages) {
      if (message.url == url) return true;
    }
    return false;
  }
  const FinderResourceMessage* messageFor(const std::string& url) const {
    for (const auto& message : messages) {
      if (message.url == url) return &message;
    }
    return nullptr;
  }

  std::vector<FinderResourceMessage> messages;
  std::vector<FinderNavigationAction> actions;
  std::vector<FinderNavigationResponse> responses;
  std::vector<std::string> popups;
  std::vector<std::string> events;
  int finishedCount = 0;
  int failedCount = 0;
  int calls = 0;
  std::function<FinderPolicyAnswer(const FinderNavigationAction&)> navigationAnswer;
  FinderPolicyAnswer popupAnswer = FinderPolicyAnswer::ignore;
};

// A finder view in a window of its own, with its delegate.
class FinderPage {
public:
  explicit FinderPage(bool adBlockerEnabled = false)
      : view_(std::make_unique<FinderWebView>(delegate, adBlockerEnabled)) {
    window_.set_default_size(640, 480);
    window_.set_child(*view_);
    window_.present();
  }
  ~FinderPage() {
    window_.unset_child();
    view_.reset();
    window_.destroy();
  }

  FinderWebView& view() { return *view_; }

  // Loads `address` and waits for its load to end either way.
  bool load(const std::string& address) {
    const int ended = delegate.finishedCount + delegate.failedCount;
    view_->loadRequest(address);
    return runMainLoopUntil([&] { return delegate.finishedCount + delegate.failedCount > ended; },
                            std::chrono::seconds(20));
  }

  // The script's value as JSON, or none when it threw or took too long.
  std::optional<std::string> evaluate(const std::string& script) {
    bool answered = false;
    std::optional<std::string> result;
    view_->evaluateScript(script, [&](std::optional<std::string> value) {
      result = std::move(value);
      answered = true;
    });
    if (!runMainLoopUntil([&] { return answered; })) return std::nullopt;
    return result;
  }

  RecordingFinderDelegate delegate;

private:
  Glib::RefPtr<Gtk::Application> application_ = gtkTestApplication();
  Gtk::Window window_;
  std::unique_ptr<FinderWebView> view_;
};
