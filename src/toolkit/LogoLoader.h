#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glibmm/refptr.h>

#include "platform/HttpClient.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"

namespace Gdk {
class Texture;
}

// Channel logos for list rows: loads an image from an http, https or file
// address, decodes it at the size of the tile that shows it and keeps the
// newest ones in memory, so rows that a list view recycles and binds again
// get their logo at once.
//
// Logo addresses come from remote lists and pages, so every source is
// treated as hostile: only regular files are read, and neither a file nor a
// download may pass `maximumBytes`; a download must also end within
// `remoteTimeLimit`, however steadily it trickles; an image larger than
// `maximumPixels` is never decoded; any other scheme fails at once. Files
// are read and images decoded on worker threads, downloads run on the main
// loop through a libsoup client of the loader's own, so the main loop never
// waits for a disk, a server or a decoder.
//
// A failure of any kind delivers a null texture, for which the tile shows
// its fallback symbol; nothing is reported, and the failure is remembered
// like a logo.
//
// Use on the main loop only.
class LogoLoader {
public:
  struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
  };

  struct Options {
    // Runs worker jobs and the download time limit; it must outlive the loader.
    Scheduler& scheduler = Scheduler::main();
    // How many decoded logos (and failures) are kept, newest used first.
    std::size_t cacheCapacity = 512;
    std::size_t maximumBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds remoteTimeLimit{std::chrono::seconds(20)};
    // Width times height of the image as stored, before any scaling.
    std::uint64_t maximumPixels = 4096 * 4096;
    // Downloads at once, to one host or to many; the others wait, the newest
    // first, so that the rows on screen while a list scrolls come before
    // those scrolled past. A download's time limit starts only once it runs.
    std::size_t maximumConcurrentDownloads = 6;
    // The client for downloads; absent: a SoupHttpClient of the loader's own.
    std::unique_ptr<HttpClient> httpClient{};
  };

  // Receives the logo, or a null texture for the fallback symbol. Runs on the
  // main loop, at most once, and never after its ticket went away. It may
  // start or drop loads.
  using Delivery = std::function<void(const Glib::RefPtr<Gdk::Texture>& logo)>;

  // One tile's claim on a load. Dropping or replacing it (as a recycled row
  // does when it is bound to another entry) means its delivery never runs;
  // a download that no ticket waits for any more is cancelled.
  class Ticket {
  public:
    Ticket() = default;
    Ticket(Ticket&&) noexcept = default;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { reset(); }
    void reset();

  private:
    friend class LogoLoader;
    struct Waiter;
    std::shared_ptr<Waiter> waiter_;
  };

  LogoLoader();
  explicit LogoLoader(Options options);
  // Cancels every download; no delivery runs afterwards.
  ~LogoLoader();
  LogoLoader(const LogoLoader&) = delete;
  LogoLoader& operator=(const LogoLoader&) = delete;

  // Loads the logo at `address` fitted into `size` (device pixels, aspect
  // ratio kept, never enlarged). When the answer is known at once (no
  // address, another scheme, a remembered logo or failure) `delivery` runs
  // before load() returns and the ticket is empty.
  [[nodiscard]] Ticket load(const std::optional<Url>& address, PixelSize size, Delivery delivery);

  // How many logos and failures are remembered.
  std::size_t cachedCount() const { return cacheOrder_.size(); }

  // The loader all rows share, made on first use and never destroyed (at
  // exit the main loop its downloads need is gone).
  static LogoLoader& shared();

private:
  struct Pending;
  using Texture = Glib::RefPtr<Gdk::Texture>;
  using CacheOrder = std::list<std::pair<std::string, Texture>>;

  void start(const std::string& key, const Url& address, PixelSize size);
  void startDownload(const std::string& key, const Url& address, PixelSize size);
  void beginDownload(const std::string& key);
  void downloadEnded();
  void decodeInBackground(const std::string& key, std::vector<std::uint8_t> bytes, PixelSize size);
  void finish(const std::string& key, Texture logo);
  void remember(const std::string& key, Texture logo);
  void waiterLeft(const std::string& key);

  Scheduler& scheduler_;
  std::size_t cacheCapacity_;
  std::size_t maximumBytes_;
  std::chrono::milliseconds remoteTimeLimit_;
  std::uint64_t maximumPixels_;
  std::size_t maximumConcurrentDownloads_;
  std::size_t activeDownloads_ = 0;
  // Keys of downloads waiting for their turn, oldest first.
  std::list<std::string> queuedDownloads_;
  std::unique_ptr<HttpClient> httpClient_;
  CacheOrder cacheOrder_;
  std::unordered_map<std::string, CacheOrder::iterator> cache_;
  std::unordered_map<std::string, std::unique_ptr<Pending>> pending_;
  Lifetime lifetime_;
};
