#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Lifetime.h"
#include "platform/VideoFrame.h"
#include "playback/SmartReframe.h"

// A worker thread of its own that finds faces in frames with OpenCV's Haar
// cascade, so the main thread never waits for a detection. Frames are handed
// over and answered on the main thread; the detection itself runs on the worker.
class FaceDetectionThread {
public:
  // Faces, or nothing for a frame that was never searched.
  using Completion = std::function<void(std::optional<std::vector<FaceBox>>)>;

  // The cascade is read on the worker at the first detection; a file that
  // cannot be read makes every detection answer no faces.
  explicit FaceDetectionThread(std::filesystem::path cascadeFile);
  // Waits for the detection under way, if any; its answer is dropped.
  ~FaceDetectionThread();
  FaceDetectionThread(const FaceDetectionThread&) = delete;
  FaceDetectionThread& operator=(const FaceDetectionThread&) = delete;

  // Queues `frame`; `completion` runs later on the main loop with the faces in
  // detector order (none when the search fails). One frame waits at most: a
  // newer one takes the place of a frame still waiting, which then answers nothing.
  void detect(VideoFrame frame, Completion completion);

private:
  struct Job {
    VideoFrame frame;
    Completion completion;
    // Taken on the main thread when the frame is queued; the answer checks it
    // on the main loop, so none runs after destruction.
    Lifetime::Token detector;
  };

  void runOnWorker();
  // Safe from either thread: it touches nothing of this object.
  static void answer(Job& job, std::optional<std::vector<FaceBox>> faces);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> waiting_;  // guarded by mutex_
  bool stopping_ = false;       // guarded by mutex_
  // Main thread only: tokens are taken from it in detect().
  Lifetime lifetime_;
  const std::filesystem::path cascadeFile_;
  std::thread worker_;
};
