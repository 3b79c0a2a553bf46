/*
 * Passes pictures and sound through one mutex-guarded queue to a single thread, which encodes them
 * in the order they were queued. The encoder is opened before that thread exists, so create() can
 * return its error directly. finish() only raises a flag; run() then drains the queue, closes the
 * encoder and delivers the outcome.
 */
#include "recording/PlayerCaptureWriter.h"

#include <utility>

std::variant<std::unique_ptr<PlayerCaptureWriter>, RecorderFailure> PlayerCaptureWriter::create(
    const std::filesystem::path& path, PixelSize size, FailureHandler onFailure) {
  auto encoder = CaptureEncoder::create(path, size);
  if (auto* failure = std::get_if<RecorderFailure>(&encoder)) return std::move(*failure);
  return std::make_unique<PlayerCaptureWriter>(
      Key{}, path, size, std::move(std::get<std::unique_ptr<CaptureEncoder>>(encoder)), std::move(onFailure));
}

PlayerCaptureWriter::PlayerCaptureWriter(Key, std::filesystem::path path, PixelSize size,
                                         std::unique_ptr<CaptureEncoder> encoder, FailureHandler onFailure)
    : path_(std::move(path)), size_(size), encoder_(std::move(encoder)), onFailure_(std::move(onFailure)) {
  // Started in the body, once every member is initialized, since run() uses the mutex and the
  // queue at once.
  thread_ = std::thread([this] { run(); });
}

PlayerCaptureWriter::~PlayerCaptureWriter() {
  // Does nothing if finish() was already called, so the earlier completion stays. Otherwise run()
  // still needs a callable completion, hence the empty lambda.
  finish([](Outcome) {});
  thread_.join();
}

void PlayerCaptureWriter::appendVideo(CapturedVideoFrame frame) {
  {
    const std::lock_guard lock(mutex_);
    // The incoming picture is the one dropped: with 6 queued, a seventh is discarded and the older
    // ones stay.
    if (finishing_ || queuedFrames_ >= videoQueueLimit) return;
    queue_.emplace_back(std::move(frame));
    ++queuedFrames_;
  }
  wake_.notify_one();
}

void PlayerCaptureWriter::appendAudio(CapturedAudioChunk chunk) {
  {
    const std::lock_guard lock(mutex_);
    if (finishing_) return;
    // A chunk that fills the queue exactly to the limit is taken; one sample more and the whole
    // chunk is dropped.
    if (queuedAudioSamples_ + chunk.frameCount() > audioQueueLimit) {
      audioDropped_ = true;
      return;
    }
    chunk.followsGap = chunk.followsGap || std::exchange(audioDropped_, false);
    queuedAudioSamples_ += chunk.frameCount();
    queue_.emplace_back(std::move(chunk));
  }
  wake_.notify_one();
}

void PlayerCaptureWriter::finish(Completion completion) {
  {
    const std::lock_guard lock(mutex_);
    if (finishing_) return;
    finishing_ = true;
    completion_ = std::move(completion);
  }
  wake_.notify_one();
}

void PlayerCaptureWriter::run() {
  while (true) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
    // The wait ends with an empty queue only when finishing, so everything queued before finish()
    // is encoded first.
    if (queue_.empty()) break;
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (auto* frame = std::get_if<CapturedVideoFrame>(&item)) {
      --queuedFrames_;
      // Unlocked before encoding, so that appending threads never wait for the encoder.
      lock.unlock();
      encoder_->addVideo(*frame);
    } else {
      auto& chunk = std::get<CapturedAudioChunk>(item);
      queuedAudioSamples_ -= chunk.frameCount();
      lock.unlock();
      encoder_->addAudio(chunk);
    }
    // The exchange empties the handler as it is called, so later items cannot report the failure
    // again.
    if (onFailure_ && encoder_->failure()) std::exchange(onFailure_, nullptr)(*encoder_->failure());
  }
  Outcome outcome = encoder_->finish();
  Completion completion;
  {
    const std::lock_guard lock(mutex_);
    completion = std::move(completion_);
  }
  completion(std::move(outcome));
}
