#pragma once

#include <optional>
#include <string>

#include "platform/Url.h"

// What a finder tab's SnifferManager asks of the tab's web page. The app's
// implementation wraps the tab's web view; the engine never sees the engine
// that renders it. Main thread only.
class SnifferWebPage {
public:
  virtual ~SnifferWebPage() = default;

  // Starts loading `url` in the main frame with the default cache policy.
  // The page sets no time limit: the manager keeps its own.
  virtual void loadRequest(const Url& url) = 0;
  // Loads an empty document with no base address (a blank page).
  virtual void loadEmptyPage() = 0;
  virtual void stopLoading() = 0;
  virtual void reload() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  // Runs `script` in the main frame; nobody waits for its result.
  virtual void evaluateScript(const std::string& script) = 0;
  // Pauses whatever media the view plays itself, where it can; the page's
  // own elements are reached by a script.
  virtual void pauseAllMediaPlayback() = 0;
  // The address the page shows now, or nothing before the first load.
  virtual std::optional<Url> currentUrl() const = 0;
  virtual std::string title() const = 0;
};
