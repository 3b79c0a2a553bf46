// main-loop-gap FILE: serves FILE from 127.0.0.1, opens it as an IPTV list in
// the playback model and reports the longest time the main loop went without
// running a 1 ms timer while the list was fetched, read and published:
//   entries=N load_seconds=S longest_gap_ms=G
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <glib.h>

#include "MainLoopGapMeter.h"
#include "platform/SoupHttpClient.h"
#include "playback/PlayerModel.h"
#include "support/MainLoop.h"
#include "support/TestHttpServer.h"

namespace {

// The list load never touches the media player or the panels.
class IdlePlayer final : public MediaPlayer {
public:
  void replaceCurrentItem(const Url&) override {}
  void removeCurrentItem() override {}
  bool hasCurrentItem() const override { return false; }
  bool currentItemFailed() const override { return false; }
  void play() override {}
  void pause() override {}
  double rate() const override { return 0; }
  TimeControlStatus timeControlStatus() const override { return TimeControlStatus::paused; }
  double currentTime() const override { return 0; }
  double duration() const override { return 0; }
  PresentationSize presentationSize() const override { return {}; }
  void seek(double) override {}
  void setVolume(float) override {}
  void setMuted(bool) override {}
};

class NoFileChooser final : public FileChooser {
public:
  void chooseFile(const Options&, Completion completion) override { completion(std::nullopt); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: main-loop-gap FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "main-loop-gap: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string list{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  TestHttpServer server;
  server.serve("/list.m3u", TestHttpServer::Reply{200, std::move(list), "audio/x-mpegurl"});
  SoupHttpClient http;
  IdlePlayer player;
  NoFileChooser chooser;
  PlayerModel model({player, http, chooser, Scheduler::main()});

  using Clock = std::chrono::steady_clock;
  MainLoopGapMeter gap;

  const auto start = Clock::now();
  model.openRemote(server.url("/list.m3u").absoluteString(), std::nullopt);
  gap.restart();
  const bool finished = runMainLoopUntil([&] { return !model.isLoading.get(); }, std::chrono::seconds(120));
  // The turn that published the list counts too.
  runMainLoopUntil([] { return false; }, std::chrono::milliseconds(50));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!finished || model.errorMessage.get()) {
    std::fprintf(stderr, "main-loop-gap: the list did not load: %s (longest_gap_ms=%.1f)\n",
                 model.errorMessage.get().value_or("timed out").c_str(), gap.longestMilliseconds());
    return 1;
  }
  std::printf("entries=%zu load_seconds=%.3f longest_gap_ms=%.1f\n", model.playlist->size(), seconds,
              gap.longestMilliseconds());
  return 0;
}
