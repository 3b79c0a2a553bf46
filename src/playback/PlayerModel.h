#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/FileChooser.h"
#include "platform/HttpClient.h"
#include "platform/ImmutableList.h"
#include "platform/Lifetime.h"
#include "platform/MediaPlayer.h"
#include "platform/Published.h"
#include "platform/Uuid.h"
#include "playback/OKVideoContent.h"
#include "playback/PlayerKeyCommand.h"
#include "playback/PlaylistEntry.h"
#include "playback/PlaylistLoader.h"
#include "playback/WebPlayerRegistry.h"
#include "playback/YouTubeContent.h"

// Whether an item plays as a live stream: its title follows the stream's own
// and a stall shows the buffering indicator.
enum class LiveStream : bool { no, yes };

// The one playback model of the process: what plays, how it plays, and the
// channel list of the last IPTV list. It owns no widgets; the native player,
// the HTTP client, the file panels and the two web players are reached through
// small interfaces. Main thread only.
class PlayerModel : public ObservableObject {
public:
  static constexpr const char* productName = "Velmora";

  struct Services {
    MediaPlayer& player;
    HttpClient& httpClient;
    FileChooser& fileChooser;
    Scheduler& scheduler = Scheduler::main();
  };

  explicit PlayerModel(Services services);
  ~PlayerModel() override;

  // The native media player; never replaced. The control bar seeks it and the
  // video surface renders it.
  MediaPlayer& player() const { return player_; }

  Published<std::string> title{*this, productName};
  Published<std::optional<std::string>> errorMessage{*this, std::nullopt};
  Published<bool> isLoading{*this, false};
  // Shared, never copied: a list of a hundred thousand channels is published
  // and handed to views without touching its entries.
  Published<ImmutableList<PlaylistEntry>> playlist{*this, {}};
  Published<bool> isPlaying{*this, false};
  Published<double> currentTime{*this, 0};
  Published<double> duration{*this, 0};
  Published<double> volume{*this, 1.0};
  Published<bool> isMuted{*this, false};
  Published<double> videoAspectRatio{*this, 0};
  Published<Uuid> mediaLoadID{*this, Uuid::random()};
  Published<std::optional<Uuid>> videoAspectMediaLoadID{*this, std::nullopt};
  Published<bool> isLiveStream{*this, false};
  Published<bool> isBuffering{*this, false};
  Published<std::optional<YouTubeContent>> youtubeContent{*this, std::nullopt};
  Published<std::optional<OKVideoContent>> okVideoContent{*this, std::nullopt};
  Published<std::optional<std::string>> toastMessage{*this, std::nullopt};
  Published<std::optional<Url>> currentURL{*this, std::nullopt};

  // The embedded players, once their views exist; absent ones do nothing.
  void setWebPlayerRegistries(WebPlayerRegistry* youtube, WebPlayerRegistry* okVideo);
  // What an embedded page says of its player: whether it plays. Heard only
  // while a page is the source.
  void webPagePlayingChanged(bool playing);

  // ---- transport ----
  void play(const Url& url, const std::optional<std::string>& displayName, LiveStream isLiveStream);
  void togglePlayback();
  void stop();
  void skip(double seconds);
  void setVolume(double value);
  void toggleMute();
  void adjustVolume(double step);
  // Acts on a key press of the player window; true when the press was
  // consumed and must not reach the focused control.
  bool handlePlayerKey(const PlayerKeyEvent& event);
  void updateStreamTitle(const std::string& text);
  void showToast(const std::string& message, std::uint64_t durationNanoseconds);
  void discardLastRemoteSource();
  void clearNetworkStream();

  // ---- opening ----
  // Typed text to an address: trimmed, a Markdown link's target, angle
  // brackets dropped.
  static std::string normalizedRemoteAddress(const std::string& text);
  // The address that normalised text names when the model opens it at all:
  // it parses and its scheme is http or https, in any letter case. Whoever
  // decides beforehand whether text would open asks this, so that both
  // agree.
  static std::optional<Url> remoteURL(const std::string& normalizedAddress);
  // Routes a typed address: a YouTube page, an OK video page, an IPTV list
  // (fetched, then published as `playlist`) or a stream played directly.
  void openRemote(const std::string& text, const std::optional<std::string>& displayName);
  // Asks for an M3U file and reads it; `completion` gets the entries (the
  // list now published), or nothing when the user cancelled, the file could
  // not be used, or a newer request (an address, a clear, another import)
  // came while it was read, which then publishes nothing of it.
  void importLocalM3U(const std::optional<std::string>& displayName,
                      std::function<void(std::optional<ImmutableList<PlaylistEntry>>)> completion);
  // Asks for a media file and plays it.
  void openFile();
  // Plays a file the user handed over: dropped, named on the command line,
  // opened from a file manager or chosen with openFile(). A FIFO, socket or
  // device never reaches the player (it would wait for ever on a black
  // picture): a toast says why and what played before goes on. The file is
  // looked at on a worker; anything the model is asked to play or show
  // meanwhile wins.
  void openLocalFile(const Url& file);
  // The file name extensions the open panel offers.
  static const std::vector<std::string>& openableFileExtensions();

  // Tests shorten the IPTV list timeout instead of waiting 20 s.
  void setRemoteListTimeoutForTesting(std::chrono::milliseconds timeout) { loader_.setTimeoutForTesting(timeout); }

private:
  struct MediaSource {
    Url url;
    std::string title;
    LiveStream isLiveStream;
  };
  struct YouTubeSource {
    YouTubeContent content;
    std::string title;
  };
  struct OKVideoSource {
    OKVideoContent content;
    std::string title;
  };
  using LastPlayableSource = std::variant<MediaSource, YouTubeSource, OKVideoSource>;

  WebPlayerRegistry* activeWebPlayer() const;
  void openWebContent(std::optional<YouTubeContent> youtube, std::optional<OKVideoContent> okVideo,
                      const std::string& displayTitle);
  void showWebContent(std::optional<YouTubeContent> youtube, std::optional<OKVideoContent> okVideo,
                      const std::string& displayTitle);
  void replayLastSourceOrShowToast();
  void loadM3U(const Url& url, const std::optional<std::string>& displayName);
  void finishListLoad(PlaylistLoader::Result result, const std::optional<std::string>& displayName);
  void publishPlaylist(ImmutableList<PlaylistEntry> list);

  // Time observation and the buffering indicator.
  void scheduleUpdate();
  void updateFromPlayer();
  void restartPeriodicUpdates();
  void scheduleBufferingRefresh();
  void refreshBufferingState();
  void showBufferingIndicatorAfterDelay();
  void hideBufferingIndicator();

  MediaPlayer& player_;
  FileChooser& fileChooser_;
  Scheduler& scheduler_;
  WebPlayerRegistry* youtubeRegistry_ = nullptr;
  WebPlayerRegistry* okVideoRegistry_ = nullptr;

  Scheduler::Job periodicUpdate_;
  Scheduler::Job bufferingIndicatorTask_;
  Scheduler::Job toastTask_;
  // Its completions never outlive it, so they may use the model directly.
  PlaylistLoader loader_;
  std::optional<LastPlayableSource> lastPlayableSource_;
  // Counts what the model was asked to play, show or stop, so that a handed
  // file still being looked at knows it was overtaken.
  std::uint64_t mediaRequests_ = 0;
  std::vector<ScopedConnection> playerConnections_;
  // Work handed to later turns checks this before touching the model.
  Lifetime lifetime_;
};
