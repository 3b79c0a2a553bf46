#include "V3E8Vadazoz/engine/SnifferManager.h"

#include <utility>

#include "V3E8Vadazoz/engine/SnifferPageScripts.h"
#include "platform/Text.h"

namespace {

std::string_view trimmed(std::string_view text) { return Text::trimmedWhitespaceAndNewlines(text); }

bool namesScheme(std::string_view text) { return text.find("://") != std::string_view::npos; }

}  // namespace

SnifferManager::SnifferManager(Services services)
    : ObservableObject(services.scheduler),
      address(*this, {}),
      pageTitle(*this, {}),
      canGoBack(*this, false),
      canGoForward(*this, false),
      isLoading(*this, false),
      errorMessage(*this, std::nullopt),
      services_(services),
      networkMonitor_(services.scheduler),
      automaticNavigation_(services.scheduler),
      pageLoadTimer_(services.scheduler) {
  connections_.emplace_back(
      address.signalChanged().connect([this](const std::string&, const std::string&) { addressDidChange(); }));
}

void SnifferManager::setWebPage(std::weak_ptr<SnifferWebPage> page) {
  page_ = std::move(page);
  refreshNavigationState();
}

void SnifferManager::go() {
  cancelAutomaticNavigation();
  std::string text(trimmed(address.get()));
  if (text.empty()) return;
  if (!namesScheme(text)) text.insert(0, "https://");
  const std::optional<Url> url = Url::parse(text);
  if (!url || !url->isWebURL()) {
    errorMessage.set(std::string(invalidAddressMessage));
    return;
  }
  errorMessage.set(std::nullopt);
  showAndLoad(*url);
}

void SnifferManager::navigate(const Url& url) {
  cancelAutomaticNavigation();
  // Stored and handed-over addresses are outside text too: another scheme
  // (a script, a local file) would run with the browser's own rights.
  if (!url.isWebURL()) {
    errorMessage.set(std::string(invalidAddressMessage));
    return;
  }
  errorMessage.set(std::nullopt);
  showAndLoad(url);
}

void SnifferManager::clearAddress() {
  cancelAutomaticNavigation();
  endTimedLoad();
  if (const auto page = page_.lock()) {
    page->stopLoading();
    page->evaluateScript(SnifferPageScripts::clearMedia());
    page->loadEmptyPage();
  }
  address.set({});
  pageTitle.set({});
  errorMessage.set(std::nullopt);
  isLoading.set(false);
}

void SnifferManager::addressDidChange() {
  // First, so that an edit that opens nothing still drops the pending open.
  cancelAutomaticNavigation();
  const std::string_view text = trimmed(address.get());
  const std::optional<Url> url = normalizedURL(text);
  if (!url) return;
  const std::optional<std::string> host = url->host();
  if (!host || host->find('.') == std::string::npos) return;
  if (pageShows(*url)) return;
  const Scheduler::Duration delay = namesScheme(text) ? automaticNavigationDelayWithScheme : automaticNavigationDelay;
  automaticNavigation_.start(delay, [this, scheduled = url->absoluteString()] {
    // What the field holds now decides, not what it held when typed.
    const std::optional<Url> current = normalizedURL(trimmed(address.get()));
    if (!current || current->absoluteString() != scheduled) return;
    if (pageShows(*current)) return;
    go();
  });
}

void SnifferManager::goBack() {
  errorMessage.set(std::nullopt);
  if (const auto page = page_.lock()) page->goBack();
}

void SnifferManager::goForward() {
  errorMessage.set(std::nullopt);
  if (const auto page = page_.lock()) page->goForward();
}

void SnifferManager::reload() {
  errorMessage.set(std::nullopt);
  if (const auto page = page_.lock()) page->reload();
}

void SnifferManager::pauseMedia() {
  cancelAutomaticNavigation();
  if (const auto page = page_.lock()) {
    page->pauseAllMediaPlayback();
    page->evaluateScript(SnifferPageScripts::pauseMedia());
  }
  isLoading.set(false);
}

void SnifferManager::update(const PageUpdate& update) {
  const bool isWebPage = update.url && update.url->isWebURL();
  if (isWebPage) address.set(displayAddress(*update.url));
  if (update.loading) {
    isLoading.set(*update.loading);
    if (*update.loading && timedLoad_ == TimedLoad::requested) timedLoad_ = TimedLoad::started;
    // The end of a load that started before the one asked for leaves its
    // limit running.
    if (!*update.loading && timedLoad_ == TimedLoad::started) endTimedLoad();
  }
  if (update.title) {
    const std::string_view title = trimmed(*update.title);
    if (!title.empty()) pageTitle.set(std::string(title));
  }
  if (update.loading == false && isWebPage) {
    std::optional<std::string> title;
    if (!pageTitle.get().empty()) title = pageTitle.get();
    services_.visits.recordVisit(update.url->absoluteString(), title);
  }
  refreshNavigationState();
}

std::string SnifferManager::displayAddress(const Url& url) {
  const std::string& text = url.absoluteString();
  if (url.encodedPath() == "/" && !url.encodedQuery() && !url.encodedFragment() && text.ends_with('/')) {
    return text.substr(0, text.size() - 1);
  }
  return text;
}

std::optional<Url> SnifferManager::normalizedURL(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::optional<Url> url = namesScheme(text) ? Url::parse(text) : Url::parse("https://" + std::string(text));
  if (!url || !url->isWebURL()) return std::nullopt;
  return url;
}

void SnifferManager::showAndLoad(const Url& url) {
  address.set(displayAddress(url));
  // The field's change would open the address again once the page stops
  // showing it, a link followed meanwhile included; it is being opened now.
  cancelAutomaticNavigation();
  load(url);
}

void SnifferManager::load(const Url& url) {
  const auto page = page_.lock();
  if (!page) return;
  // The engine has no time limit per request, so the manager keeps one per
  // load it asks for.
  timedLoad_ = TimedLoad::requested;
  pageLoadTimer_.start(pageLoadLimit, [this] { loadTookTooLong(); });
  page->loadRequest(url);
}

void SnifferManager::endTimedLoad() {
  timedLoad_ = TimedLoad::none;
  pageLoadTimer_.cancel();
}

void SnifferManager::loadTookTooLong() {
  const bool running = timedLoad_ == TimedLoad::started;
  timedLoad_ = TimedLoad::none;
  if (!running) return;
  if (const auto page = page_.lock()) page->stopLoading();
  errorMessage.set(std::string(pageLoadTimeoutMessage));
}

void SnifferManager::refreshNavigationState() {
  const auto page = page_.lock();
  canGoBack.set(page && page->canGoBack());
  canGoForward.set(page && page->canGoForward());
}

// The page shows `url` also when the two differ only in a root address's
// final "/", which the engine adds and the field leaves off: otherwise every
// opened root address would open a second time once the field took its
// display form.
bool SnifferManager::pageShows(const Url& url) const {
  const auto page = page_.lock();
  if (!page) return false;
  const std::optional<Url> current = page->currentUrl();
  return current && displayAddress(*current) == displayAddress(url);
}
