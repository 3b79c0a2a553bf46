#pragma once

#include <memory>
#include <optional>
#include <string>

#include "playback/OKVideoContent.h"
#include "surface/YouTubeHostingView.h"

// The OK video player for one content at a time: the service's embed page,
// requested with the site's origin as "Referer", in a web view registered for
// the transport and as the recording surface. Same life as YouTubePlayerView.
// Main thread only.
class OKVideoPlayerView {
public:
  explicit OKVideoPlayerView(const OKVideoContent& content);
  ~OKVideoPlayerView();
  OKVideoPlayerView(const OKVideoPlayerView&) = delete;
  OKVideoPlayerView& operator=(const OKVideoPlayerView&) = delete;

  // Registers this view again; reloads it only for a content with another id.
  void update(const OKVideoContent& content);

  YouTubeHostingView& webView() { return *webView_; }
  // The id of the content whose page was requested last.
  const std::optional<std::string>& loadedContentID() const { return loadedContentID_; }

  // The "Referer" sent with the page request.
  static std::string siteOrigin();

  // Tests serve the embed page from a local server: `origin` (scheme, host
  // and port, no trailing "/") replaces the service's in the page address;
  // none restores it. The "Referer" stays the service's.
  static void setPageOriginForTesting(std::optional<std::string> origin);

private:
  void registerView();
  void load(const OKVideoContent& content);

  std::unique_ptr<YouTubeHostingView> webView_;
  std::optional<std::string> loadedContentID_;
};
