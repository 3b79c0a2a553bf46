/*
 * Builds an HTML page around one video or playlist and plays it in a web view that the object
 * owns. Construction and each update put that view into two shared registries, which hold it for
 * transport commands and for recording; the page is loaded again only when the content's id
 * changes. Page text comes from a bundled template whose slots are filled with script-ready
 * literals. The two test overrides are process-wide and are read at each load, so they must be set
 * beforehand.
 */
#include "surface/YouTubePlayerView.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include "platform/ResourceText.h"
#include "platform/TextTemplate.h"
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

// From the compiled resource bundle; registered by hand because a static
// library's self-registering constructor would be dropped by the linker.
extern "C" void velmora_surface_register_resource(void);

// The resource is registered and read on the first call only; later calls return the same string.
const std::string& pageTemplate() {
  static const std::string page = [] {
    velmora_surface_register_resource();
    return resourceText("/org/velmora/Velmora/pages/youtube-player.html");
  }();
  return page;
}

}  // namespace

YouTubePlayerView::YouTubePlayerView(const YouTubeContent& content, std::function<void(bool)> playingChanged)
    : webView_(std::make_unique<YouTubeHostingView>()) {
  // Connected before the load below, so the page's first message already finds its handler.
  if (playingChanged) webView_->onBooleanMessage(playingChannel, std::move(playingChanged));
  registerView();
  load(content);
}

YouTubePlayerView::~YouTubePlayerView() {
  // The view is still alive here, since members are destroyed after this body, so the registries
  // can compare its address.
  webView_->stopLoading();
  YouTubePlayerRegistry::shared().removeWebView(*webView_);
  PlayerSurfaceRegistry::shared().removeSurface(*webView_);
}

void YouTubePlayerView::update(const YouTubeContent& content) {
  // The view updated last is the one driven and recorded.
  registerView();
  // An unchanged id leaves the running page, and so its playback, untouched.
  if (loadedContentID_ != content.id()) load(content);
}

void YouTubePlayerView::registerView() {
  YouTubePlayerRegistry::shared().setWebView(*webView_);
  PlayerSurfaceRegistry::shared().setSurface(*webView_);
}

void YouTubePlayerView::load(const YouTubeContent& content) {
  loadedContentID_ = content.id();
  // The base address and the PAGE_ORIGIN slot come from the same function, so they agree.
  webView_->loadHTML(pageHTML(content), pageOrigin() + "/");
}

std::string YouTubePlayerView::pageHTML(const YouTubeContent& content) {
  return fillTemplate(pageTemplate(), {{"IFRAME_API_ADDRESS", iframeAPIScriptAddress()},
                                       {"PAGE_ORIGIN", pageOrigin()},
                                       {"PLAYING_CHANNEL", playingChannel},
                                       {"VIDEO_ID", javascriptString(content.videoID)},
                                       {"PLAYLIST_ID", javascriptString(content.playlistID)}});
}

std::string YouTubePlayerView::javascriptString(const std::optional<std::string>& value) {
  if (!value) return "null";
  std::string json;
  try {
    json = nlohmann::json(*value).dump();
  } catch (const nlohmann::json::exception&) {
    // dump() throws on text that is not valid UTF-8; it is then treated as absent.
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
      // U+2028 is the three bytes E2 80 A8: two are skipped here, the third by the loop's own
      // increment.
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
