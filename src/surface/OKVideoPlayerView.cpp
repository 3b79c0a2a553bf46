/*
 * Shows one content's embed page in a web view that it owns and registers for transport and
 * recording. Construction and update() both register the view, but a page is requested only when
 * the content's id differs from the last one requested, so repeated updates don't interrupt
 * playback.
 */
#include "surface/OKVideoPlayerView.h"

#include "playback/ServiceHosts.h"
#include "surface/OKVideoPlayerRegistry.h"
#include "toolkit/PlayerSurfaceRegistry.h"

namespace {

std::optional<std::string>& pageOriginOverride() {
  static std::optional<std::string> origin;
  return origin;
}

Url pageAddress(const OKVideoContent& content) {
  const Url embed = content.embedURL();
  const auto& origin = pageOriginOverride();
  if (!origin) return embed;
  const std::string serviceOrigin = std::string("https://") + ServiceHosts::okVideoMainHost;
  const std::string& text = embed.absoluteString();
  // Only an address that begins with the service's origin is redirected; others load unchanged, as
  // does one whose replacement doesn't parse.
  if (text.rfind(serviceOrigin, 0) != 0) return embed;
  return Url::parse(*origin + text.substr(serviceOrigin.size())).value_or(embed);
}

}  // namespace

OKVideoPlayerView::OKVideoPlayerView(const OKVideoContent& content) : webView_(std::make_unique<YouTubeHostingView>()) {
  registerView();
  load(content);
}

OKVideoPlayerView::~OKVideoPlayerView() {
  webView_->stopLoading();
  // Both registries must let go of the web view before the member is destroyed.
  OKVideoPlayerRegistry::shared().removeWebView(*webView_);
  PlayerSurfaceRegistry::shared().removeSurface(*webView_);
}

void OKVideoPlayerView::update(const OKVideoContent& content) {
  // The view updated last is the one driven and recorded.
  registerView();
  if (loadedContentID_ != content.id()) load(content);
}

std::string OKVideoPlayerView::siteOrigin() { return std::string("https://") + ServiceHosts::okVideoMainHost + "/"; }

void OKVideoPlayerView::setPageOriginForTesting(std::optional<std::string> origin) {
  pageOriginOverride() = std::move(origin);
}

void OKVideoPlayerView::registerView() {
  OKVideoPlayerRegistry::shared().setWebView(*webView_);
  PlayerSurfaceRegistry::shared().setSurface(*webView_);
}

void OKVideoPlayerView::load(const OKVideoContent& content) {
  // Recorded at the request, not on success, so update() with the same id doesn't retry a failed
  // page.
  loadedContentID_ = content.id();
  webView_->loadRequest(pageAddress(content), {{"Referer", siteOrigin()}});
}
