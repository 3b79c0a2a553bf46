#include "surface/FaceDetectionThread.h"

#include <memory>
#include <utility>

#include <glib.h>
#include <gmodule.h>

#include "platform/Scheduler.h"
#include "surface/FaceEngine.h"

namespace {

// The module's entry point, looked up once on the first detection; null
// when the module cannot be loaded, which is said once. Any thread.
FaceEngine::CreateDetector detectorFactory() {
  static const FaceEngine::CreateDetector factory = []() -> FaceEngine::CreateDetector {
    GModule* module = g_module_open(VELMORA_FACE_ENGINE_MODULE, G_MODULE_BIND_LOCAL);
    gpointer symbol = nullptr;
    if (!module || !g_module_symbol(module, FaceEngine::createDetectorSymbol, &symbol) || !symbol) {
      g_warning("Faces cannot be followed: %s", g_module_error());
      return nullptr;
    }
    // OpenCV keeps threads and registrations of its own for the process.
    g_module_make_resident(module);
    return reinterpret_cast<FaceEngine::CreateDetector>(symbol);
  }();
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
