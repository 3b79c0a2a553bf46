#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/gestureclick.h>
#include <sigc++/signal.h>

#include "platform/GObjectPtr.h"
#include "platform/Published.h"
#include "platform/Url.h"
#include "surface/PlayerRecordingSurface.h"

typedef struct _WebKitWebView WebKitWebView;

// The web view both embedded players (YouTube and OK video) play in: a
// WebKitGTK view filling this holder, on WebKit's default network session (so
// a proxy set there applies here too), with WebKit's own full screen off and
// media allowed to start without a click.
//
// Every mouse-down posts playerSurfaceClicked with the window (the
// Gtk::Window* it is in, or null) as object and then reaches the page.
//
// A load that has not been committed 60 s after it started is stopped:
// WebKitGTK has no per-request timeout of its own.
class YouTubeHostingView final : public Gtk::Box, public PlayerRecordingSurface {
public:
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The script's value as JSON ("undefined" for undefined), or none when the
  // script threw.
  using ScriptCompletion = std::function<void(std::optional<std::string>)>;

  YouTubeHostingView();
  ~YouTubeHostingView() override;
  YouTubeHostingView(const YouTubeHostingView&) = delete;
  YouTubeHostingView& operator=(const YouTubeHostingView&) = delete;

  // `html` is UTF-8; `baseAddress` is the page's own address.
  void loadHTML(const std::string& html, const std::string& baseAddress);
  // `headers` are added to the request (e.g. "Referer").
  void loadRequest(const Url& url, const Headers& headers);
  void stopLoading();

  // Runs `script` in the page's main world; its result and errors are ignored.
  void runScript(const std::string& script);
  // Runs `script` and hands its result to `completion` on the main loop. The
  // completion is dropped, uncalled, if the view goes away first.
  void evaluateScript(const std::string& script, ScriptCompletion completion);

  // Whether the page may take the window full screen by itself.
  bool allowsPageFullScreen() const;
  // Loads finished (successfully or not) so far.
  int finishedLoadCount() const { return finishedLoadCount_; }
  sigc::signal<void()>& signalLoadFinished() { return loadFinished_; }

  Gtk::Widget& recordingView() override { return *this; }
  PlayerRect recordingRectInView() const override;

private:
  struct PendingScript;

  static void onLoadChanged(WebKitWebView* webView, int event, gpointer self);
  void onPressed(int pressCount, double x, double y);
  void startLoadTimeout();

  GObjectPtr<WebKitWebView> webView_;
  Glib::RefPtr<Gtk::GestureClick> click_;
  ScopedConnection loadTimeout_;
  unsigned long loadChangedHandler_ = 0;
  int finishedLoadCount_ = 0;
  sigc::signal<void()> loadFinished_;
  // Shared with script completions still running, so that they can tell
  // whether the view is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
