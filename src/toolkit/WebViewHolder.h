#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include <memory>

#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"

namespace WebEngine {
class View;
enum class LoadEvent;
}  // namespace WebEngine

// One WebKitGTK view filling this box, on WebKit's default network session
// (so a proxy set there applies here too). The holder owns the view; WebKit
// itself is loaded with the first holder (see WebEngine.h). Should it fail to
// load, the box stays empty, loads do nothing and scripts answer none.
//
// A load that has not been committed 60 s after it started is stopped:
// WebKitGTK has no per-request timeout of its own.
//
// Main thread only.
class WebViewHolder : public Gtk::Box {
public:
  // Whether the page may take the window full screen by itself.
  enum class PageFullScreen { allowed, refused };
  // Whether media in the page may start playing before the user clicks.
  enum class MediaStart { afterUserGesture, withoutUserGesture };

  // How the view is made. Each is set on the view whatever WebKit's own
  // default is; media playback is always on. Page full screen is refused
  // unless asked for: the window's full screen is Velmora's to decide.
  struct Settings {
    PageFullScreen pageFullScreen = PageFullScreen::refused;
    MediaStart mediaStart = MediaStart::afterUserGesture;
  };

  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The script's value as JSON ("undefined" for undefined), or none when the
  // script threw.
  using ScriptCompletion = std::function<void(std::optional<std::string>)>;

  explicit WebViewHolder(const Settings& settings);
  ~WebViewHolder() override;
  WebViewHolder(const WebViewHolder&) = delete;
  WebViewHolder& operator=(const WebViewHolder&) = delete;

  // `html` is UTF-8; `baseAddress` is the page's own address.
  void loadHTML(const std::string& html, const std::string& baseAddress);
  // `headers` are added to the request (e.g. "Referer").
  void loadRequest(const Url& url, const Headers& headers);
  void stopLoading();

  // Runs `script` in the page's main world; its result and errors are ignored.
  void runScript(const std::string& script);
  // Runs `script` and hands its result to `completion` on the main loop. The
  // completion is dropped, uncalled, if the holder goes away first.
  void evaluateScript(const std::string& script, ScriptCompletion completion);

  // Whether the page may take the window full screen by itself.
  bool allowsPageFullScreen() const;
  // Each true or false the page posts to window.webkit.messageHandlers[name]
  // reaches `handler` on the main loop while the holder exists; anything else
  // is dropped. Set it before the page loads.
  void onBooleanMessage(const std::string& name, std::function<void(bool)> handler);
  // Loads finished (successfully or not) so far.
  int finishedLoadCount() const { return finishedLoadCount_; }
  // Emitted on the main loop after each finished load, once the count is up.
  sigc::signal<void()>& signalLoadFinished() { return loadFinished_; }

private:
  void loadChanged(WebEngine::LoadEvent event);

  std::unique_ptr<WebEngine::View> view_;
  CancellableDelay loadTimeout_;
  int finishedLoadCount_ = 0;
  sigc::signal<void()> loadFinished_;
  // Script completions still running check it before they call back.
  Lifetime lifetime_;
};
