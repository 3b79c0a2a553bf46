#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "V3E8Vadazoz/download/M3U8DownloadJobState.h"
#include "platform/FileChooser.h"
#include "platform/FileRevealer.h"
#include "platform/HttpClient.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Scheduler.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"

class DownloadJob;

// Downloads HLS streams, on-demand or live, each into one file in the save
// folder. Jobs are keyed by the stream address; each publishes its state in
// `jobs`. Jobs for different addresses run interleaved on the main loop.
// Main thread only.
class M3U8DownloadManager : public ObservableObject {
public:
  using JobState = M3U8DownloadJobState;
  static constexpr const char* saveFolderKey = "Velmora.M3U8DownloadFolder";

  struct Services {
    HttpClient& httpClient;
    UserDefaults& defaults;
    FileRevealer& fileRevealer;
    Scheduler& scheduler = Scheduler::main();
  };

  explicit M3U8DownloadManager(Services services);
  // Running jobs stop where they are; their files stay as written.
  ~M3U8DownloadManager() override;

  // The one manager of the process, with its own HTTP session that keeps
  // cookies for the run.
  static M3U8DownloadManager& shared();

  // One entry per address ever started in this run, replaced, never removed.
  Published<std::map<std::string, JobState>> jobs;
  // The sentence of the latest failed job; the view clears it.
  Published<std::optional<std::string>> errorMessage;
  // Where new output files go.
  Published<std::filesystem::path> saveFolder;

  // Starts a job for `url` unless one is running for it; returns at once,
  // after publishing "Preparing…".
  void start(const Url& url, const std::optional<std::string>& suggestedName);
  // Stops the running job for `url`, if there is one.
  void cancel(const Url& url);
  bool isRunning(const Url& url) const { return tasks_.contains(url.absoluteString()); }
  // Shows the folder panel in `chooser`; a chosen folder becomes the save
  // folder and is stored. The chooser must outlive its answer.
  void chooseSaveFolder(FileChooser& chooser);
  // Shows the job's output file in the file manager, else the save folder.
  void openDownloadedFileLocation(const Url& url);

private:
  static std::filesystem::path initialSaveFolder(const UserDefaults& defaults);
  void finishJob(const std::string& key, const JobState& state, std::optional<std::string> errorText);
  void publish(const std::string& key, const JobState& state);

  HttpClient& httpClient_;
  UserDefaults& defaults_;
  FileRevealer& fileRevealer_;
  Scheduler& scheduler_;
  std::map<std::string, std::shared_ptr<DownloadJob>> tasks_;
  // Lets posted work see whether the manager still exists.
  Lifetime lifetime_;
};
