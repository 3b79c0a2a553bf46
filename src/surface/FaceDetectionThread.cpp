#include "surface/FaceDetectionThread.h"

#include <memory>
#include <utility>

#include "platform/Scheduler.h"
#include "surface/FaceEngine.h"
#include "toolkit/LoadableModule.h"

namespace {

// The module's entry point, looked up once on the first detection; null
// when the module cannot be loaded. Any thread.
FaceEngine::CreateDetector detectorFactory() {
  static const auto factory = reinterpret_cast<FaceEngine::CreateDetector>(
      LoadableModule::symbol("velmora-faceengine.so", FaceEngine::createDetectorSymbol));
  return factory;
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
  std::unique_ptr<FaceEngine::Detector> detector;
  bool detectorTried = false;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
      if (stopping_) return;
      job = std::move(*waiting_);
      waiting_.reset();
    }
    if (!detectorTried) {
      detectorTried = true;
      // A missing or broken cascade, or no module, is only "no faces".
      if (const auto create = detectorFactory()) detector.reset(create(cascadeFile_.c_str()));
    }
    answer(job, detector ? detector->findFaces(job.frame) : std::vector<FaceBox>{});
  }
}
