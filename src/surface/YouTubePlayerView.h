#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "playback/YouTubeContent.h"
#include "surface/YouTubeHostingView.h"

// The YouTube player for one content at a time: made with its web view
// registered (for the transport and as the recording surface) and the page
// loaded; updated with the content now published; gone with the view stopped
// and unregistered, unless a newer view took its place in the registries.
// Main thread only.
class YouTubePlayerView {
public:
  // The product's own web origin: the page's base address (with a trailing
  // "/") and the player's origin parameter.
  static constexpr const char* webOrigin = "https://player.velmora.app";

  // The page's message channel for whether its player plays.
  static constexpr const char* playingChannel = "velmoraPlaying";

  // `playingChanged` hears whether the page's player plays each time that
  // changes, and false when the player cannot be made or cannot play the
  // content.
  explicit YouTubePlayerView(const YouTubeContent& content, std::function<void(bool)> playingChanged = {});
  ~YouTubePlayerView();
  YouTubePlayerView(const YouTubePlayerView&) = delete;
  YouTubePlayerView& operator=(const YouTubePlayerView&) = delete;

  // Registers this view again; reloads it only for a content with another id.
  void update(const YouTubeContent& content);

  YouTubeHostingView& webView() { return *webView_; }
  // The id of the content whose page was loaded last.
  const std::optional<std::string>& loadedContentID() const { return loadedContentID_; }

  // The page playing `content`.
  static std::string pageHTML(const YouTubeContent& content);
  // A JSON string literal safe inside a <script> element, or "null" for
  // none and for text that is not UTF-8.
  static std::string javascriptString(const std::optional<std::string>& value);

  // The origin the page is loaded under: webOrigin unless a test set another.
  static std::string pageOrigin();

  // Tests serve the IFrame Player API from a local server; none restores the
  // service's own address.
  static void setIFrameAPIScriptAddressForTesting(std::optional<std::string> address);
  // An https page may not load scripts from a plain-http test server, so
  // tests load the page under that server's origin; none restores webOrigin.
  static void setPageOriginForTesting(std::optional<std::string> origin);

private:
  void registerView();
  void load(const YouTubeContent& content);

  std::unique_ptr<YouTubeHostingView> webView_;
  std::optional<std::string> loadedContentID_;
};
