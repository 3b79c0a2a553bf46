#include "surface/FaceDetectionThread.h"

#include <exception>
#include <system_error>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/Scheduler.h"

namespace {

// Faces are looked for in a picture at most this wide: plenty for faces worth
// following, and a 1080p frame is searched in a tenth of the time.
constexpr int searchWidth = 640;

// Runs on the worker thread. Faces normalised to the frame, in detector order.
std::vector<FaceBox> findFaces(cv::CascadeClassifier& cascade, VideoFrame& frame) {
  const cv::Mat picture(frame.height, frame.width, CV_8UC4, frame.pixels.data(), static_cast<std::size_t>(frame.stride));
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
  if (grey.cols > searchWidth) {
    cv::Mat smaller;
    const double scale = static_cast<double>(searchWidth) / grey.cols;
    cv::resize(grey, smaller, cv::Size(), scale, scale, cv::INTER_AREA);
    grey = smaller;
  }
  std::vector<cv::Rect> found;
  // Six neighbours rather than OpenCV's three: the default cascade sees faces
  // in busy patterns, and a missed face costs less than a pan to nowhere.
  cascade.detectMultiScale(grey, found, 1.1, 6, 0, cv::Size(32, 32));
  std::vector<FaceBox> faces;
  faces.reserve(found.size());
  const double width = grey.cols;
  const double height = grey.rows;
  for (const cv::Rect& box : found) {
    faces.push_back({box.x / width, box.y / height, box.width / width, box.height / height});
  }
  return faces;
}

}  // namespace

FaceDetectionThread::FaceDetectionThread(std::filesystem::path cascadeFile)
    : cascadeFile_(std::move(cascadeFile)), worker_([this] { runOnWorker(); }) {}

FaceDetectionThread::~FaceDetectionThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.reset();
  }
  wake_.notify_one();
  worker_.join();
}

void FaceDetectionThread::detect(VideoFrame frame, Completion completion) {
  std::optional<Job> superseded;
  {
    std::lock_guard lock(mutex_);
    superseded = std::exchange(waiting_, Job{std::move(frame), std::move(completion), lifetime_.token()});
  }
  wake_.notify_one();
  if (superseded) answer(*superseded, std::nullopt);
}

void FaceDetectionThread::answer(Job& job, std::optional<std::vector<FaceBox>> faces) {
  // The token is checked on the main loop, where the detector is also
  // destroyed, so the check and the destruction never race.
  Scheduler::main().post([token = std::move(job.detector), completion = std::move(job.completion),
                          faces = std::move(faces)]() mutable {
    if (token) completion(std::move(faces));
  });
}

void FaceDetectionThread::runOnWorker() {
  // This thread already keeps the search off the main thread, and a look has
  // a whole tick to answer: OpenCV's pool would only add the cost of waking
  // a dozen threads to the same work (about a fifth more CPU time a look).
  // The setting is OpenCV's, for the process; nothing else here uses OpenCV.
  cv::setNumThreads(1);
  cv::CascadeClassifier cascade;
  bool cascadeTried = false;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      job = std::move(*waiting_);
      waiting_.reset();
    }
    if (!cascadeTried) {
      cascadeTried = true;
      // OpenCV logs a missing file as an error; a missing cascade is only "no faces".
      std::error_code error;
      if (std::filesystem::is_regular_file(cascadeFile_, error)) {
        try {
          cascade.load(cascadeFile_.string());
        } catch (const cv::Exception&) {
          // A broken file is a missing cascade: no faces from here on.
        }
      }
    }
    std::vector<FaceBox> faces;
    if (!cascade.empty()) {
      try {
        faces = findFaces(cascade, job.frame);
      } catch (const std::exception&) {
        // A failed detection counts as no faces.
      }
    }
    answer(job, std::move(faces));
  }
}
