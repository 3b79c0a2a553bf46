#include "V3E8Vadazoz/download/M3U8DownloadManager.h"

#include <utility>

#include <glib.h>
#include <sys/stat.h>

#include "V3E8Vadazoz/download/DownloadJob.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/GLibPtr.h"
#include "platform/SoupHttpClient.h"

M3U8DownloadManager::M3U8DownloadManager(Services services)
    : ObservableObject(services.scheduler),
      jobs(*this, {}),
      errorMessage(*this, std::nullopt),
      saveFolder(*this, initialSaveFolder(services.defaults)),
      httpClient_(services.httpClient),
      defaults_(services.defaults),
      fileRevealer_(services.fileRevealer),
      scheduler_(services.scheduler) {}

M3U8DownloadManager::~M3U8DownloadManager() {
  // Dropping a job cancels its request and its wait; nothing calls back.
  tasks_.clear();
}

M3U8DownloadManager& M3U8DownloadManager::shared() {
  static NeverDestroyed<SoupHttpClient> client(SoupHttpClient::Options{.keepCookies = true});
  static NeverDestroyed<DesktopFileRevealer> revealer;
  static NeverDestroyed<M3U8DownloadManager> manager(
      Services{client.get(), UserDefaults::standard(), revealer.get(), Scheduler::main()});
  return manager.get();
}

std::filesystem::path M3U8DownloadManager::initialSaveFolder(const UserDefaults& defaults) {
  std::error_code error;
  if (const auto stored = defaults.string(saveFolderKey); stored && !stored->empty()) {
    if (std::filesystem::exists(*stored, error)) return *stored;
  }
  // The desktop names a Downloads folder even where none was ever made.
  if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      downloads && *downloads && std::filesystem::is_directory(downloads, error))
    return downloads;
  return g_get_home_dir();
}

void M3U8DownloadManager::publish(const std::string& key, const JobState& state) {
  auto all = jobs.get();
  all[key] = state;
  jobs.set(std::move(all));
}

void M3U8DownloadManager::start(const Url& url, const std::optional<std::string>& suggestedName) {
  const std::string key = url.absoluteString();
  if (tasks_.contains(key)) return;
  publish(key, JobState{std::nullopt, "Preparing\u2026", true, std::nullopt, std::nullopt});
  DownloadJob::Setup setup{
      url,
      suggestedName,
      [this] { return saveFolder.get(); },
      [this, key](const JobState& state) { publish(key, state); },
      [this, key](const JobState& state, std::optional<std::string> errorText) {
        finishJob(key, state, std::move(errorText));
      },
  };
  auto job = std::make_shared<DownloadJob>(DownloadJob::Services{httpClient_, scheduler_}, std::move(setup));
  tasks_[key] = job;
  job->begin();
}

void M3U8DownloadManager::finishJob(const std::string& key, const JobState& state,
                                    std::optional<std::string> errorText) {
  tasks_.erase(key);
  if (errorText) errorMessage.set(std::move(errorText));
  publish(key, state);
}

void M3U8DownloadManager::cancel(const Url& url) {
  if (const auto found = tasks_.find(url.absoluteString()); found != tasks_.end()) found->second->cancel();
}

void M3U8DownloadManager::chooseSaveFolder(FileChooser& chooser) {
  FileChooser::Options options{"Choose HLS Download Folder", "Choose", {}};
  options.chooseFolder = true;
  options.initialFolder = Url::fromFilePath(saveFolder.get().string());
  chooser.chooseFile(options, [this, token = lifetime_.token()](std::optional<Url> chosen) {
    if (!chosen || !token) return;
    const auto path = chosen->filePath();
    if (!path || path->empty()) return;
    scheduler_.post([this, token, folder = *path] {
      if (!token) return;
      saveFolder.set(folder);
      defaults_.setString(saveFolderKey, folder);
    });
  });
}

void M3U8DownloadManager::openDownloadedFileLocation(const Url& url) {
  const auto& all = jobs.get();
  if (const auto found = all.find(url.absoluteString()); found != all.end() && found->second.destination) {
    fileRevealer_.revealFile(*found->second.destination);
    return;
  }
  fileRevealer_.openFolder(saveFolder.get());
}
