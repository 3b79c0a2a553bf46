/*
 * Records the system sound through PulseAudio's blocking simple API. open() yields either a
 * capture that owns a connected stream or a sentence for the user. start() then moves all reading
 * to one thread, which loops in run(): read a chunk, work out when it began to play, hand it on.
 * The atomic stopping_ is how the owning thread tells that loop to end.
 */
#include "recording/SystemAudioCapture.h"

#include <glib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

// About 20 ms a read: short enough that stop() returns at once.
constexpr int framesPerChunk = CapturedAudioChunk::sampleRate / 50;
constexpr std::size_t bytesPerChunk = framesPerChunk * CapturedAudioChunk::channels * sizeof(float);

std::string setUpSentence(int error) {
  switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_NOENTITY:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
      return "No sound server is running, so the system sound cannot be recorded.";
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
      return "The sound server refused to let Velmora record the system sound.";
    default:
      return std::string("The system sound could not be recorded (") + pa_strerror(error) + ").";
  }
}

}  // namespace

void SystemAudioCapture::StreamDeleter::operator()(pa_simple* stream) const { pa_simple_free(stream); }

SystemAudioCapture::Opened SystemAudioCapture::open() {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, CapturedAudioChunk::sampleRate, CapturedAudioChunk::channels};
  pa_buffer_attr buffering{};
  // The value -1 leaves a field to the server's default. Only fragsize matters for recording: left
  // at its default, the server could deliver sound in much larger pieces, and later.
  buffering.maxlength = static_cast<std::uint32_t>(-1);
  buffering.tlength = static_cast<std::uint32_t>(-1);
  buffering.prebuf = static_cast<std::uint32_t>(-1);
  buffering.minreq = static_cast<std::uint32_t>(-1);
  buffering.fragsize = bytesPerChunk;
  int error = 0;
  pa_simple* stream = pa_simple_new(nullptr, "Velmora", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "Recording", &format,
                                    nullptr, &buffering, &error);
  if (!stream) return setUpSentence(error);
  return std::make_unique<SystemAudioCapture>(
      Key{}, std::unique_ptr<pa_simple, StreamDeleter>(stream));
}

SystemAudioCapture::SystemAudioCapture(Key, std::unique_ptr<pa_simple, StreamDeleter> stream)
    : stream_(std::move(stream)) {}

// The thread reads from stream_, so it has to be joined before the members are destroyed.
SystemAudioCapture::~SystemAudioCapture() { stop(); }

void SystemAudioCapture::start(ChunkHandler onChunk, ErrorHandler onError) {
  // stopping_ is never cleared, so a capture that was stopped cannot be started again.
  if (thread_.joinable() || stopping_) return;
  thread_ = std::thread([this, onChunk = std::move(onChunk), onError = std::move(onError)] { run(onChunk, onError); });
}

void SystemAudioCapture::stop() {
  // Set before joining, or the loop would not end; the join still waits for a read in progress.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

// Runs on the capture thread.
void SystemAudioCapture::run(const ChunkHandler& onChunk, const ErrorHandler& onError) {
  while (!stopping_) {
    CapturedAudioChunk chunk;
    chunk.samples.resize(static_cast<std::size_t>(framesPerChunk) * CapturedAudioChunk::channels);
    int error = 0;
    if (pa_simple_read(stream_.get(), chunk.samples.data(), bytesPerChunk, &error) < 0) {
      if (!stopping_) onError(std::string("The system sound could not be recorded (") + pa_strerror(error) + ").");
      return;
    }
    const std::int64_t readAt = g_get_monotonic_time();
    // What the server still holds was played before this chunk's end was
    // read; the chunk itself covers the 20 ms before that.
    const pa_usec_t latency = pa_simple_get_latency(stream_.get(), &error);
    // An unknown latency counts as zero, so the chunk is kept with a slightly late time.
    const std::int64_t held = latency == static_cast<pa_usec_t>(-1) ? 0 : static_cast<std::int64_t>(latency);
    // For example, read at 1,000,000 µs with 5,000 held: 1,000,000 - 5,000 - 20,000 = 975,000.
    chunk.time = readAt - held - std::int64_t{framesPerChunk} * 1'000'000 / CapturedAudioChunk::sampleRate;
    if (stopping_) return;
    onChunk(std::move(chunk));
  }
}
