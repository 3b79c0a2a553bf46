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
// Main thread only. Completions run on the main loop, never inside the call
// that started them and never once the loader is gone, so an owner may
// capture itself in them when it owns the loader.
class PlaylistLoader {
public:
  using Entries = ImmutableList<PlaylistEntry>;

  // What a load ends with: the entries (never empty), or nothing and the
  // user's sentence for why, such as "The request timed out.".
  struct Result {
    std::optional<Entries> entries;
    std::string failure;
  };
  using Completion = std::function<void(Result)>;

  PlaylistLoader(HttpClient& httpClient, Scheduler& scheduler);
  PlaylistLoader(const PlaylistLoader&) = delete;
  PlaylistLoader& operator=(const PlaylistLoader&) = delete;

  // Makes every fetch started so far stale: its completion never runs.
  void supersede();

  // Fetches the IPTV list at `url` and reads it; relative addresses in it
  // resolve against `url`. Starting a fetch supersedes earlier ones. A fetch
  // overtaken while it is on the network is not even read. Nothing here
  // depends on a superseded request calling back.
  void fetch(const Url& url, Completion completion);

  // Reads the M3U file at the file address `file`. Only the loader's own end
  // stops this completion; supersede() and newer fetches do not.
  void readFile(const Url& file, Completion completion);

  // Tests shorten the fetch's 20 s time-out instead of waiting for it.
  void setTimeoutForTesting(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
  // Runs `read` on a worker thread, then hands its result to `completion` on
  // the main loop while `token` is alive.
  void readInBackground(std::function<Result()> read, Lifetime::Token token, Completion completion);

  HttpClient& httpClient_;
  Scheduler& scheduler_;
  std::chrono::milliseconds timeout_{std::chrono::seconds(20)};
  HttpClient::Task listRequest_;
  // Renewed by each new fetch and by supersede(); dies with the loader.
  Lifetime request_;
  Lifetime lifetime_;
};
