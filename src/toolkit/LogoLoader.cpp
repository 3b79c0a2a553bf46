#include "toolkit/LogoLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gdkmm/texture.h>
#include <gio/gio.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "platform/LocalFile.h"
#include "platform/SoupHttpClient.h"
#include "platform/Text.h"

struct LogoLoader::Ticket::Waiter {
  Delivery delivery;
  std::string key;
  LogoLoader* loader = nullptr;
  Lifetime::Token loaderToken;
};

struct LogoLoader::Pending {
  enum class Stage { queued, downloading, decoding };
  std::vector<std::weak_ptr<Ticket::Waiter>> waiters;
  Stage stage = Stage::decoding;
  // What a queued download will fetch, and where it waits.
  std::optional<Url> address;
  PixelSize size;
  std::list<std::string>::iterator queuePosition;
  HttpClient::Task download;
  Scheduler::Job deadline;
};

namespace {

// Only decoders that look at an image's size before they allocate its
// pixels, so that the pixel limit holds before memory is spent.
constexpr std::array<std::string_view, 5> decodableTypes = {"image/png", "image/jpeg", "image/gif", "image/webp",
                                                             "image/svg+xml"};

struct DecodeState {
  LogoLoader::PixelSize tile;
  std::uint64_t maximumPixels = 0;
  bool refused = false;
};

// Runs inside the decoder, on the worker thread that decodes.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* state = static_cast<DecodeState*>(data);
  const auto pixels = static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
  if (width <= 0 || height <= 0 || pixels > state->maximumPixels) {
    state->refused = true;
    // A size of zero makes the decoders stop before they allocate anything.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  const double scale = std::min({1.0, static_cast<double>(state->tile.width) / width,
                                 static_cast<double>(state->tile.height) / height});
  gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                             std::max(1, static_cast<int>(std::lround(height * scale))));
}

// A decoder that ignored the size asked for is caught once it has allocated.
void onAreaPrepared(GdkPixbufLoader* loader, gpointer data) {
  auto* state = static_cast<DecodeState*>(data);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!pixbuf) return;
  const auto pixels = static_cast<std::uint64_t>(gdk_pixbuf_get_width(pixbuf)) *
                      static_cast<std::uint64_t>(gdk_pixbuf_get_height(pixbuf));
  if (pixels > state->maximumPixels) state->refused = true;
}

// Runs on a worker thread. Null when the bytes are no image of an allowed
// kind, are broken, or are too large.
GObjectPtr<GdkPixbuf> decode(const std::vector<std::uint8_t>& bytes, LogoLoader::PixelSize tile,
                             std::uint64_t maximumPixels) {
  if (bytes.empty() || tile.width <= 0 || tile.height <= 0) return {};
  const GCharPtr type(g_content_type_guess(nullptr, bytes.data(), bytes.size(), nullptr));
  if (!type || std::find(decodableTypes.begin(), decodableTypes.end(), std::string_view(type.get())) ==
                   decodableTypes.end()) {
    return {};
  }
  GErrorOwner error;
  const auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_mime_type(type.get(), error.out()));
  if (!loader) return {};
  DecodeState state{tile, maximumPixels};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &state);
  g_signal_connect(loader.get(), "area-prepared", G_CALLBACK(onAreaPrepared), &state);
  constexpr std::size_t pieceSize = 64 * 1024;
  bool written = true;
  for (std::size_t offset = 0; offset < bytes.size() && written && !state.refused; offset += pieceSize) {
    GErrorOwner writeError;
    written = gdk_pixbuf_loader_write(loader.get(), bytes.data() + offset, std::min(pieceSize, bytes.size() - offset),
                                      writeError.out());
  }
  // A loader must be closed before it goes, even after a failure.
  GErrorOwner closeError;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), closeError.out());
  g_signal_handlers_disconnect_by_data(loader.get(), &state);
  if (!written || !closed || state.refused) return {};
  return GObjectPtr<GdkPixbuf>::ref(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// On the main loop: a texture copies the decoded pixels once.
Glib::RefPtr<Gdk::Texture> textureFor(const GObjectPtr<GdkPixbuf>& pixbuf) {
  if (!pixbuf) return nullptr;
  return Glib::wrap(gdk_texture_new_for_pixbuf(pixbuf.get()));
}

// A list's logos often all come from one host. Each download this loader
// starts is sent at once, never held in the client's queue while its time
// limit runs: the client opens as many connections to one host as the loader
// runs downloads, twice over for those it still closes after a cancel.
std::unique_ptr<HttpClient> ownClient(const LogoLoader::Options& options) {
  const int connections = static_cast<int>(std::max<std::size_t>(options.maximumConcurrentDownloads, 1) * 2);
  return std::make_unique<SoupHttpClient>(SoupHttpClient::Options{.keepCookies = false,
                                                                  .scheduler = options.scheduler,
                                                                  .connectionsPerHost = connections,
                                                                  .connections = connections});
}

std::string cacheKey(const Url& address, LogoLoader::PixelSize size) {
  return Text::formatInteger(size.width) + "x" + Text::formatInteger(size.height) + " " + address.absoluteString();
}

}  // namespace

LogoLoader::Ticket& LogoLoader::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    reset();
    waiter_ = std::move(other.waiter_);
  }
  return *this;
}

void LogoLoader::Ticket::reset() {
  if (!waiter_) return;
  std::shared_ptr<Waiter> waiter = std::exchange(waiter_, nullptr);
  waiter->delivery = nullptr;
  const std::string key = std::move(waiter->key);
  LogoLoader* const loader = waiter->loader;
  const Lifetime::Token loaderToken = waiter->loaderToken;
  // Gone before the loader looks, so that it sees no one waits.
  waiter.reset();
  if (loaderToken) loader->waiterLeft(key);
}

LogoLoader::LogoLoader() : LogoLoader(Options{}) {}

LogoLoader::LogoLoader(Options options)
    : scheduler_(options.scheduler),
      cacheCapacity_(std::max<std::size_t>(options.cacheCapacity, 1)),
      maximumBytes_(options.maximumBytes),
      remoteTimeLimit_(options.remoteTimeLimit),
      maximumPixels_(options.maximumPixels),
      maximumConcurrentDownloads_(std::max<std::size_t>(options.maximumConcurrentDownloads, 1)),
      httpClient_(options.httpClient ? std::move(options.httpClient) : ownClient(options)) {}

LogoLoader::~LogoLoader() {
  lifetime_.end();
  // Downloads and their deadlines cancel as the pending loads go.
  pending_.clear();
}

LogoLoader& LogoLoader::shared() {
  static NeverDestroyed<LogoLoader> loader;
  return loader.get();
}

LogoLoader::Ticket LogoLoader::load(const std::optional<Url>& address, PixelSize size, Delivery delivery) {
  const bool loadable = address && (address->isWebURL() || address->isFileURL()) && size.width > 0 && size.height > 0;
  if (!loadable) {
    delivery(nullptr);
    return {};
  }
  const std::string key = cacheKey(*address, size);
  if (const auto found = cache_.find(key); found != cache_.end()) {
    cacheOrder_.splice(cacheOrder_.begin(), cacheOrder_, found->second);
    const Texture logo = found->second->second;
    delivery(logo);
    return {};
  }
  Ticket ticket;
  ticket.waiter_ = std::make_shared<Ticket::Waiter>(Ticket::Waiter{std::move(delivery), key, this, lifetime_.token()});
  auto [pending, isNew] = pending_.try_emplace(key);
  if (isNew) pending->second = std::make_unique<Pending>();
  pending->second->waiters.push_back(ticket.waiter_);
  if (isNew) start(key, *address, size);
  return ticket;
}

void LogoLoader::start(const std::string& key, const Url& address, PixelSize size) {
  if (address.isWebURL()) {
    startDownload(key, address, size);
    return;
  }
  std::optional<std::string> path = address.filePath();
  if (!path) {
    // Delivered on the next turn, as every started load is.
    scheduler_.post([this, token = lifetime_.token(), key] {
      if (token) finish(key, nullptr);
    });
    return;
  }
  scheduler_.runInBackground(
      // Runs on a worker thread: LocalFile refuses what is no regular file
      // (a FIFO, a device, a folder) without waiting on it.
      [path = std::move(*path), size, maximumBytes = maximumBytes_, maximumPixels = maximumPixels_] {
        std::vector<std::uint8_t> bytes;
        if (LocalFile::readAll(path, bytes, maximumBytes)) return GObjectPtr<GdkPixbuf>();
        return decode(bytes, size, maximumPixels);
      },
      [this, token = lifetime_.token(), key](GObjectPtr<GdkPixbuf> pixbuf) {
        if (!token) return;
        finish(key, textureFor(pixbuf));
      });
}

void LogoLoader::startDownload(const std::string& key, const Url& address, PixelSize size) {
  Pending& pending = *pending_.at(key);
  pending.address = address;
  pending.size = size;
  if (activeDownloads_ < maximumConcurrentDownloads_) {
    beginDownload(key);
    return;
  }
  pending.stage = Pending::Stage::queued;
  pending.queuePosition = queuedDownloads_.insert(queuedDownloads_.end(), key);
}

void LogoLoader::beginDownload(const std::string& key) {
  Pending& pending = *pending_.at(key);
  pending.stage = Pending::Stage::downloading;
  ++activeDownloads_;
  HttpClient::Request request{*pending.address};
  // The client's time-out only notices silence; the deadline below limits
  // the whole download.
  request.timeout = remoteTimeLimit_;
  request.maximumBodySize = maximumBytes_;
  pending.deadline = scheduler_.schedule(remoteTimeLimit_, [this, key] {
    // The job is cancelled with its pending load, so `this` is still here.
    Pending& late = *pending_.at(key);
    late.download.cancel();
    late.stage = Pending::Stage::decoding;
    downloadEnded();
    finish(key, nullptr);
  });
  pending.download = httpClient_->get(std::move(request), [this, key](HttpClient::Result result) {
    // A cancelled request never calls back, so its pending load is here.
    Pending& current = *pending_.at(key);
    current.stage = Pending::Stage::decoding;
    current.deadline.cancel();
    downloadEnded();
    if (!result.response) {
      finish(key, nullptr);
      return;
    }
    decodeInBackground(key, std::move(result.response->body), current.size);
  });
}

void LogoLoader::downloadEnded() {
  --activeDownloads_;
  // The next turn starts the next download: this may run inside a libsoup
  // callback or a delivery, which should not start others.
  if (!queuedDownloads_.empty()) {
    scheduler_.post([this, token = lifetime_.token()] {
      if (!token) return;
      while (activeDownloads_ < maximumConcurrentDownloads_ && !queuedDownloads_.empty()) {
        const std::string key = std::move(queuedDownloads_.back());
        queuedDownloads_.pop_back();
        beginDownload(key);
      }
    });
  }
}

void LogoLoader::decodeInBackground(const std::string& key, std::vector<std::uint8_t> bytes, PixelSize size) {
  scheduler_.runInBackground(
      // Runs on a worker thread.
      [bytes = std::move(bytes), size, maximumPixels = maximumPixels_] { return decode(bytes, size, maximumPixels); },
      [this, token = lifetime_.token(), key](GObjectPtr<GdkPixbuf> pixbuf) {
        if (!token) return;
        finish(key, textureFor(pixbuf));
      });
}

void LogoLoader::finish(const std::string& key, Texture logo) {
  remember(key, logo);
  const auto found = pending_.find(key);
  if (found == pending_.end()) return;
  // Out of the table first: a delivery may start or drop loads.
  const std::unique_ptr<Pending> pending = std::move(found->second);
  pending_.erase(found);
  for (const std::weak_ptr<Ticket::Waiter>& weakWaiter : pending->waiters) {
    const std::shared_ptr<Ticket::Waiter> waiter = weakWaiter.lock();
    if (!waiter || !waiter->delivery) continue;
    const Delivery delivery = std::exchange(waiter->delivery, nullptr);
    delivery(logo);
  }
}

void LogoLoader::remember(const std::string& key, Texture logo) {
  if (const auto found = cache_.find(key); found != cache_.end()) {
    found->second->second = std::move(logo);
    cacheOrder_.splice(cacheOrder_.begin(), cacheOrder_, found->second);
    return;
  }
  cacheOrder_.emplace_front(key, std::move(logo));
  cache_.emplace(key, cacheOrder_.begin());
  while (cacheOrder_.size() > cacheCapacity_) {
    cache_.erase(cacheOrder_.back().first);
    cacheOrder_.pop_back();
  }
}

void LogoLoader::waiterLeft(const std::string& key) {
  const auto found = pending_.find(key);
  if (found == pending_.end()) return;
  Pending& pending = *found->second;
  if (pending.stage == Pending::Stage::decoding) return;
  const auto& waiters = pending.waiters;
  const bool anyoneWaits =
      std::any_of(waiters.begin(), waiters.end(), [](const auto& waiter) { return !waiter.expired(); });
  // A download no one waits for is stopped or never started; work already on
  // a worker thread runs to its end and is remembered.
  if (anyoneWaits) return;
  if (pending.stage == Pending::Stage::queued) {
    queuedDownloads_.erase(pending.queuePosition);
  } else {
    downloadEnded();
  }
  pending_.erase(found);
}
