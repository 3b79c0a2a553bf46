#include "surface/YouTubePlayerView.h"

#include <nlohmann/json.hpp>

#include "playback/ServiceHosts.h"
#include "surface/YouTubePlayerRegistry.h"
#include "toolkit/PlayerSurfaceRegistry.h"

namespace {

std::optional<std::string>& iframeAPIScriptAddressOverride() {
  static std::optional<std::string> address;
  return address;
}

std::optional<std::string>& pageOriginOverride() {
  static std::optional<std::string> origin;
  return origin;
}

std::string iframeAPIScriptAddress() {
  if (const auto& address = iframeAPIScriptAddressOverride()) return *address;
  return std::string("https://www.") + ServiceHosts::youTubeMainHost + "/iframe_api";
}

// Up to the start of the statement defining videoID.
std::string pageHead() {
  return std::string(R"html(<!DOCTYPE html>
<html>
<head>
<meta name="referrer" content="strict-origin-when-cross-origin">
<meta name="viewport" content="width=device-width,initial-scale=1">
<style>
html, body, #player { margin: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
iframe { width: 100%; height: 100%; border: 0; }
</style>
</head>
<body>
<div id="player"></div>
<script src=")html") +
         iframeAPIScriptAddress() +
         R"html(" onerror="if (window.nuvReport) nuvReport(false); else window.nuvAPIFailed = true;"></script>
<script>
var player;
function nuvReport(playing) {
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.)html" +
         YouTubePlayerView::playingChannel + R"html() {
    handlers.)html" +
         YouTubePlayerView::playingChannel + R"html(.postMessage(playing);
  }
}
// A script that failed to load reports before the page's own runs.
if (window.nuvAPIFailed) nuvReport(false);
function onYouTubeIframeAPIReady() {
  var playerVars = {
    autoplay: 1,
    controls: 1,
    playsinline: 1,
    rel: 0,
    enablejsapi: 1,
    origin: ')html" +
         YouTubePlayerView::pageOrigin() + R"html('
  };
  var videoID = )html";
}

// Ends the videoID statement and starts the playlistID one.
constexpr const char* pageMiddle = R"html(;
  var playlistID = )html";

// Ends the playlistID statement; the rest of the page.
constexpr const char* pageTail = R"html(;
  if (playlistID) {
    playerVars.listType = 'playlist';
    playerVars.list = playlistID;
  }
  var options = {
    width: '100%',
    height: '100%',
    playerVars: playerVars,
    events: {
      onReady: function (event) { event.target.playVideo(); },
      // Playing or buffering to play; paused, ended or cued. Unstarted says
      // nothing yet.
      onStateChange: function (event) {
        if (event.data === 1 || event.data === 3) nuvReport(true);
        if (event.data === 0 || event.data === 2 || event.data === 5) nuvReport(false);
      },
      onError: function () { nuvReport(false); }
    }
  };
  if (videoID) {
    options.videoId = videoID;
  }
  player = new YT.Player('player', options);
}
function nuvToggle() {
  if (!player || typeof player.getPlayerState !== 'function') {
    nuvReport(false);
    return;
  }
  if (player.getPlayerState() === YT.PlayerState.PLAYING) {
    player.pauseVideo();
  } else {
    player.playVideo();
  }
}
function nuvSkip(seconds) {
  if (!player || typeof player.getCurrentTime !== 'function') return;
  player.seekTo(Math.max(0, player.getCurrentTime() + seconds), true);
}
function nuvSetVolume(value) {
  if (!player) return;
  player.unMute();
  player.setVolume(Math.round(value * 100));
}
function nuvSetMuted(muted) {
  if (!player) return;
  if (muted) {
    player.mute();
  } else {
    player.unMute();
  }
}
</script>
</body>
</html>
)html";

}  // namespace

YouTubePlayerView::YouTubePlayerView(const YouTubeContent& content, std::function<void(bool)> playingChanged)
    : webView_(std::make_unique<YouTubeHostingView>()) {
  if (playingChanged) webView_->onBooleanMessage(playingChannel, std::move(playingChanged));
  registerView();
  load(content);
}

YouTubePlayerView::~YouTubePlayerView() {
  webView_->stopLoading();
  YouTubePlayerRegistry::shared().removeWebView(*webView_);
  PlayerSurfaceRegistry::shared().removeSurface(*webView_);
}

void YouTubePlayerView::update(const YouTubeContent& content) {
  // The view updated last is the one driven and recorded.
  registerView();
  if (loadedContentID_ != content.id()) load(content);
}

void YouTubePlayerView::registerView() {
  YouTubePlayerRegistry::shared().setWebView(*webView_);
  PlayerSurfaceRegistry::shared().setSurface(*webView_);
}

void YouTubePlayerView::load(const YouTubeContent& content) {
  loadedContentID_ = content.id();
  webView_->loadHTML(pageHTML(content), pageOrigin() + "/");
}

std::string YouTubePlayerView::pageHTML(const YouTubeContent& content) {
  return pageHead() + javascriptString(content.videoID) + pageMiddle + javascriptString(content.playlistID) +
         pageTail;
}

std::string YouTubePlayerView::javascriptString(const std::optional<std::string>& value) {
  if (!value) return "null";
  std::string json;
  try {
    json = nlohmann::json(*value).dump();
  } catch (const nlohmann::json::exception&) {
    return "null";
  }
  // JSON leaves these as they are, but inside a <script> element "</script>"
  // or "<!--" would end or bend the script, and U+2028/U+2029 end a line in
  // older script parsers.
  std::string literal;
  literal.reserve(json.size());
  for (std::size_t index = 0; index < json.size(); ++index) {
    const char byte = json[index];
    if (byte == '<') {
      literal += "\\u003c";
    } else if (byte == '>') {
      literal += "\\u003e";
    } else if (byte == '&') {
      literal += "\\u0026";
    } else if (byte == '\xE2' && index + 2 < json.size() && json[index + 1] == '\x80' &&
               (json[index + 2] == '\xA8' || json[index + 2] == '\xA9')) {
      literal += json[index + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      index += 2;
    } else {
      literal += byte;
    }
  }
  return literal;
}

std::string YouTubePlayerView::pageOrigin() { return pageOriginOverride().value_or(webOrigin); }

void YouTubePlayerView::setPageOriginForTesting(std::optional<std::string> origin) {
  pageOriginOverride() = std::move(origin);
}

void YouTubePlayerView::setIFrameAPIScriptAddressForTesting(std::optional<std::string> address) {
  iframeAPIScriptAddressOverride() = std::move(address);
}
