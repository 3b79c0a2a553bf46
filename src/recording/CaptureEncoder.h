#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "recording/CaptureGeometry.h"
#include "recording/CapturedAudioChunk.h"
#include "recording/CapturedVideoFrame.h"
#include "recording/ExclusiveOutputFile.h"
#include "recording/FfmpegOwners.h"
#include "recording/RecorderError.h"

// The FFmpeg side of a recording: an MP4 file with one H.264 track (libx264,
// High profile, BT.709 limited range) and one AAC track (48 kHz stereo),
// written in fragments of about a second.
// Not thread-safe: after creation one thread at a time feeds and finishes it
// (PlayerCaptureWriter's writer thread).
//
// The file's time line starts at the first video frame. Audio that played
// before it is dropped or cut at that sample; audio that came earlier than
// the frame but reached the encoder first is held back until then. Both
// tracks' time stamps increase strictly.
class CaptureEncoder {
  // Only the class's own factory can make the key, so only it constructs one
  // (std::make_unique needs a public constructor).
  struct Key {
    explicit Key() = default;
  };

public:
  using Outcome = std::variant<std::filesystem::path, RecorderFailure>;

  // Removes a file at `path`, then creates the file and writes its header.
  // `size` must be even and at least 2 in each direction.
  static std::variant<std::unique_ptr<CaptureEncoder>, RecorderFailure> create(const std::filesystem::path& path,
                                                                               PixelSize size);

  // For the factory only (see Key).
  CaptureEncoder(Key, std::filesystem::path path, PixelSize size);
  CaptureEncoder(const CaptureEncoder&) = delete;
  CaptureEncoder& operator=(const CaptureEncoder&) = delete;
  // An encoder never finished leaves no file behind.
  ~CaptureEncoder();

  // A frame of any size; it is scaled to the output size. A frame not later
  // than the previous one is dropped.
  void addVideo(const CapturedVideoFrame& frame);
  void addAudio(const CapturedAudioChunk& chunk);
  bool sessionStarted() const { return sessionStart_.has_value(); }
  // The first error of encoding or writing: from then on nothing more is
  // written, and what was written before stays a file that plays.
  const std::optional<RecorderFailure>& failure() const { return failure_; }

  // Once. With no video frame, deletes the file and fails with
  // noFramesCaptured; otherwise drains both encoders and writes the trailer.
  // The first encoding or writing error, if any, is the outcome.
  Outcome finish();

private:
  std::optional<RecorderFailure> open();
  std::optional<RecorderFailure> openVideo();
  std::optional<RecorderFailure> openAudio();
  void encodeAudioChunk(const CapturedAudioChunk& chunk);
  // Whole encoder frames only, or at the end also the short rest.
  enum class AudioRest { keep, flush };
  void writeAudioFrames(AudioRest rest);
  // Sends `frame` (null to drain) and writes every packet that comes out.
  bool send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame);
  void fail(const char* step, int code);
  void failWriting(int code);

  std::filesystem::path path_;
  PixelSize size_;
  std::unique_ptr<ExclusiveOutputFile> file_;
  FormatContextPtr format_;
  CodecContextPtr video_;
  CodecContextPtr audio_;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  FramePtr videoFrame_;
  FramePtr audioFrame_;
  PacketPtr packet_;
  AudioFifoPtr fifo_;
  ScalerPtr scaler_;
  int scalerSourceWidth_ = 0;
  int scalerSourceHeight_ = 0;
  int scalerSourceFormat_ = -1;

  std::optional<std::int64_t> sessionStart_;
  std::int64_t lastVideoPts_ = -1;
  // The sample number, on the audio time line, of the next sample the FIFO
  // receives, once the first chunk was taken.
  std::optional<std::int64_t> nextAudioSample_;
  std::int64_t nextAudioFramePts_ = 0;
  std::deque<CapturedAudioChunk> audioBeforeSession_;
  int samplesBeforeSession_ = 0;
  std::optional<RecorderFailure> failure_;
  bool finished_ = false;
};
