#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/HttpClient.h"
#include "platform/ImmutableList.h"
#include "platform/Lifetime.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"
#include "playback/PlaylistEntry.h"

// Reads channel lists for the playback model: an IPTV list fetched over HTTP,
// or an M3U file on disk. Reading the file, decoding the bytes (UTF-8, else
// ISO Latin-1) and parsing them all happen on a worker thread, and the list
// is built there too, so the main loop never waits on the disk nor walks a
// list of a hundred thousand entries.
//
// A list keeps only the entries ListAddressRule lets it lead to: web
// addresses, and from a file also the files it names that are regular files.
//
// Main thread only. Completions run on the main loop, never inside the call
// that started them and never once the loader is gone, so an owner may
// capture itself in them when it owns the loader.
class PlaylistLoader {
public:
  using Entries = ImmutableList<PlaylistEntry>;

  // What a load ends with: the entries (never empty), or nothing and the
  // user's sentence for why, such as "The request timed out.", or nothing
  // because a newer load took its place.
  struct Result {
    std::optional<Entries> entries;
    std::string failure;
    bool superseded = false;
  };
  using Completion = std::function<void(Result)>;

  // What list requests send as their User-Agent, such as "Velmora/0.1.0":
  // some IPTV servers refuse requests that name no client.
  static std::string userAgent();

  PlaylistLoader(HttpClient& httpClient, Scheduler& scheduler);
  PlaylistLoader(const PlaylistLoader&) = delete;
  PlaylistLoader& operator=(const PlaylistLoader&) = delete;

  // Makes every load started so far stale: a stale fetch never completes, a
  // stale file read completes as superseded.
  void supersede();

  // Fetches the IPTV list at `url` and reads it; relative addresses in it
  // resolve against `url`. Starting a fetch supersedes earlier ones. A fetch
  // overtaken while it is on the network is not even read. Nothing here
  // depends on a superseded request calling back.
  void fetch(const Url& url, Completion completion);

  // Reads the M3U file at the file address `file`. Like a fetch, it
  // supersedes earlier loads and is superseded by later ones; then it
  // completes with `superseded` set, so whoever waits for the file hears of it.
  void readFile(const Url& file, Completion completion);

  // Tests shorten the fetch's 20 s time-out instead of waiting for it.
  void setTimeoutForTesting(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
  enum class WhenStale { stayQuiet, reportSuperseded };
  // Runs `read` on a worker thread, then hands its result to `completion` on
  // the main loop while `request` is alive, and otherwise as `whenStale` says.
  void readInBackground(std::function<Result()> read, Lifetime::Token request, WhenStale whenStale,
                        Completion completion);

  HttpClient& httpClient_;
  Scheduler& scheduler_;
  std::chrono::milliseconds timeout_{std::chrono::seconds(20)};
  HttpClient::Task listRequest_;
  // Renewed by each new load and by supersede(); dies with the loader.
  Lifetime request_;
  Lifetime lifetime_;
};
