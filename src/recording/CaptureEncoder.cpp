/*
 * Encodes captured pictures and sound into one MP4 file, with libx264 for H.264, FFmpeg's AAC
 * encoder, and its muxer writing through the file's own I/O. create() sets up file, encoders and
 * header; addVideo() and addAudio() then feed it, and finish() drains and closes it. The first
 * picture taken sets time zero for both tracks, so earlier sound is held back until it comes. The
 * first failure stays in failure_, makes later add calls do nothing and is what finish() returns.
 */
#include "recording/CaptureEncoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

// Capture times arrive in microseconds and become 90 kHz ticks: 33,333 µs, a frame at 30 a second,
// rounds to 3000 ticks.
constexpr AVRational videoTimeBase{1, 90'000};
constexpr AVRational microseconds{1, 1'000'000};
constexpr int audioBitRate = 192'000;
// After a gap in the sound (chunks dropped by a full queue), counted and
// measured audio time may differ this much (100 ms) before the count is set
// right. Without a gap the count alone rules: the server's latency reports
// jitter by more than a chunk, and following them would tear the sound.
constexpr std::int64_t audioResyncSamples = CapturedAudioChunk::sampleRate / 10;
// Audio that reached the encoder before the first frame is kept this long.
constexpr int audioHeldBeforeSession = CapturedAudioChunk::sampleRate / 2;

RecorderFailure configurationFailure(const std::string& step, int code) {
  return {RecorderError::writerConfigurationFailed, std::string(recorderErrorText(RecorderError::writerConfigurationFailed)) +
                                                        " (" + step + ": " + ffmpegErrorText(code) + ")"};
}

// For steps that give no FFmpeg error code, such as an allocation returning null.
RecorderFailure configurationFailure(const std::string& step) {
  return {RecorderError::writerConfigurationFailed,
          std::string(recorderErrorText(RecorderError::writerConfigurationFailed)) + " (" + step + ")"};
}

// Rounds to the nearest sample, halves away from zero. Times before the start give negative
// positions: -10,000 µs is minus a hundredth of the sample rate.
std::int64_t sampleAt(std::int64_t microsecondsSinceStart) {
  return av_rescale_rnd(microsecondsSinceStart, CapturedAudioChunk::sampleRate, 1'000'000,
                        static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

}  // namespace

// Opening is separate from construction because it can fail with a message, which a constructor
// could not return. The caller gets a ready encoder with its header written, or the failure.
std::variant<std::unique_ptr<CaptureEncoder>, RecorderFailure> CaptureEncoder::create(
    const std::filesystem::path& path, PixelSize size) {
  auto encoder = std::make_unique<CaptureEncoder>(Key{}, path, size);
  if (auto failure = encoder->open()) {
    // `file_` is still null when creating the file was the step that failed; then there is nothing
    // to remove.
    if (encoder->file_) encoder->file_->remove();
    // Keeps the destructor from removing the file a second time.
    encoder->finished_ = true;
    return std::move(*failure);
  }
  return encoder;
}

CaptureEncoder::CaptureEncoder(Key, std::filesystem::path path, PixelSize size) : path_(std::move(path)), size_(size) {}

CaptureEncoder::~CaptureEncoder() {
  // An encoder dropped without finish() leaves no file behind. After finish() the file's fate is
  // already settled.
  if (!finished_ && file_) file_->remove();
}

// The order is fixed: the encoders read the container's flags and add their tracks to it, and the
// header can only be written once both tracks are described.
std::optional<RecorderFailure> CaptureEncoder::open() {
  auto file = ExclusiveOutputFile::create(path_);
  if (auto* message = std::get_if<std::string>(&file)) return RecorderFailure{RecorderError::writerConfigurationFailed, *message};
  file_ = std::move(std::get<std::unique_ptr<ExclusiveOutputFile>>(file));

  AVFormatContext* format = nullptr;
  if (const int result = avformat_alloc_output_context2(&format, nullptr, "mp4", path_.c_str()); result < 0) {
    return configurationFailure("creating the MP4 container", result);
  }
  format_.reset(format);
  // The muxer writes through the file's own I/O context; the custom flag tells libavformat that
  // the context is not its to close.
  format_->pb = file_->io();
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  packet_.reset(av_packet_alloc());
  if (!packet_) return configurationFailure("out of memory");
  if (auto failure = openVideo()) return failure;
  if (auto failure = openAudio()) return failure;
  // The file is written in fragments of about a second, each with its own
  // index, behind a header that holds the tracks' descriptions: whatever
  // reached the disk before a full disk, a crash or a kill plays. A plain
  // MP4 has its only index at the end and would not open at all then.
  AVDictionary* options = nullptr;
  // A fragment starts at each key frame and also once one lasts 1,000,000 µs, so the two seconds
  // between key frames do not delay the data. Offsets count from each fragment's own header.
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  av_dict_set(&options, "frag_duration", "1000000", 0);
  // Pictures reach the file even while no sound comes: without sound the
  // muxer would hold them back for 10 s, to interleave.
  format_->max_interleave_delta = 1'000'000;
  // May change the tracks' time bases, which is why send() rescales to the stream's value. FFmpeg
  // leaves the options it did not use in the dictionary, so it is freed before the result is
  // looked at.
  const int result = avformat_write_header(format_.get(), &options);
  av_dict_free(&options);
  if (result < 0) return configurationFailure("writing the MP4 header", result);
  return std::nullopt;
}

std::optional<RecorderFailure> CaptureEncoder::openVideo() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return configurationFailure("the H.264 encoder libx264 is not available");
  video_.reset(avcodec_alloc_context3(codec));
  if (!video_) return configurationFailure("out of memory");
  video_->width = size_.width;
  video_->height = size_.height;
  video_->pix_fmt = AV_PIX_FMT_YUV420P;
  video_->time_base = videoTimeBase;
  // Nominal only: each frame's real time comes from its capture time, so uneven capture keeps its
  // pace.
  video_->framerate = {30, 1};
  // A key frame at least every 60 frames, about two seconds at the nominal rate, bounds how far a
  // player must decode after a seek.
  video_->gop_size = 60;
  // FFmpeg defaults to one thread, too few for HD at 30 frames a second; all
  // cores would starve the main loop that draws the player.
  video_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1U, 4U));
  video_->bit_rate = videoBitRate(size_);
  // The scaler converts with the BT.709 matrix into limited range, and the
  // stream says so, so players do not fall back to BT.601.
  video_->colorspace = AVCOL_SPC_BT709;
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_BT709;
  video_->color_range = AVCOL_RANGE_MPEG;
  // MP4 keeps the codec's parameter sets in the track description rather than in the packets. The
  // flag must be set before the encoder opens.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // zerolatency: no B-frames and no look-ahead, so frames leave as they come.
  for (const auto& [name, value] : {std::pair{"profile", "high"}, {"preset", "veryfast"}, {"tune", "zerolatency"}}) {
    // These options belong to libx264 itself, hence priv_data, and take effect only if set before
    // avcodec_open2().
    if (const int result = av_opt_set(video_->priv_data, name, value, 0); result < 0) {
      return configurationFailure(std::string("setting the H.264 option ") + name, result);
    }
  }
  if (const int result = avcodec_open2(video_.get(), codec, nullptr); result < 0) {
    return configurationFailure("opening the H.264 encoder", result);
  }
  videoStream_ = avformat_new_stream(format_.get(), nullptr);
  if (!videoStream_) return configurationFailure("adding the video track");
  videoStream_->time_base = videoTimeBase;
  // Copied after the encoder is open, because opening it produces the parameter sets that the
  // track description needs.
  if (const int result = avcodec_parameters_from_context(videoStream_->codecpar, video_.get()); result < 0) {
    return configurationFailure("describing the video track", result);
  }
  // One frame serves every picture. Its format and size must be set before av_frame_get_buffer(),
  // which works out the planes from them.
  videoFrame_.reset(av_frame_alloc());
  if (!videoFrame_) return configurationFailure("out of memory");
  videoFrame_->format = AV_PIX_FMT_YUV420P;
  videoFrame_->width = size_.width;
  videoFrame_->height = size_.height;
  if (const int result = av_frame_get_buffer(videoFrame_.get(), 0); result < 0) {
    return configurationFailure("allocating the video frame", result);
  }
  return std::nullopt;
}

std::optional<RecorderFailure> CaptureEncoder::openAudio() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return configurationFailure("the AAC encoder is not available");
  audio_.reset(avcodec_alloc_context3(codec));
  if (!audio_) return configurationFailure("out of memory");
  // Planar float: each channel has its own plane, so encodeAudioChunk() has to split the
  // interleaved samples.
  audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio_->sample_rate = CapturedAudioChunk::sampleRate;
  av_channel_layout_default(&audio_->ch_layout, CapturedAudioChunk::channels);
  audio_->bit_rate = audioBitRate;
  // One tick is one sample, so audio timestamps are plain sample counts.
  audio_->time_base = {1, CapturedAudioChunk::sampleRate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int result = avcodec_open2(audio_.get(), codec, nullptr); result < 0) {
    return configurationFailure("opening the AAC encoder", result);
  }
  audioStream_ = avformat_new_stream(format_.get(), nullptr);
  if (!audioStream_) return configurationFailure("adding the audio track");
  audioStream_->time_base = audio_->time_base;
  if (const int result = avcodec_parameters_from_context(audioStream_->codecpar, audio_.get()); result < 0) {
    return configurationFailure("describing the audio track", result);
  }
  audioFrame_.reset(av_frame_alloc());
  if (!audioFrame_) return configurationFailure("out of memory");
  audioFrame_->format = AV_SAMPLE_FMT_FLTP;
  audioFrame_->sample_rate = CapturedAudioChunk::sampleRate;
  // The encoder sets frame_size when it opens, so the frame and the queue can only be sized after
  // that.
  audioFrame_->nb_samples = audio_->frame_size;
  if (const int result = av_channel_layout_copy(&audioFrame_->ch_layout, &audio_->ch_layout); result < 0) {
    return configurationFailure("describing the audio frame", result);
  }
  if (const int result = av_frame_get_buffer(audioFrame_.get(), 0); result < 0) {
    return configurationFailure("allocating the audio frame", result);
  }
  // Room for four frames is only a starting size; av_audio_fifo_write() enlarges the queue when a
  // chunk needs more.
  fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, CapturedAudioChunk::channels, audio_->frame_size * 4));
  if (!fifo_) return configurationFailure("out of memory");
  return std::nullopt;
}

// Scales the picture to the recording's fixed size, stamps it relative to the first one and
// encodes it. The first picture also releases the sound held so far.
void CaptureEncoder::addVideo(const CapturedVideoFrame& frame) {
  if (failure_ || finished_ || frame.width < 1 || frame.height < 1) return;
  const bool first = !sessionStart_;
  if (first) sessionStart_ = frame.time;
  const std::int64_t pts = av_rescale_q(frame.time - *sessionStart_, microseconds, videoTimeBase);
  // Timestamps must rise strictly. A picture 5 µs after the last one can round to the same tick
  // and is dropped, as is one with an earlier time.
  if (pts <= lastVideoPts_) return;
  lastVideoPts_ = pts;

  const AVPixelFormat sourceFormat = frame.rgba ? AV_PIX_FMT_RGBA : AV_PIX_FMT_BGRA;
  // The source may change size or byte order during a recording; the scaler is then rebuilt, while
  // the output size stays as it was.
  if (!scaler_ || frame.width != scalerSourceWidth_ || frame.height != scalerSourceHeight_ ||
      sourceFormat != scalerSourceFormat_) {
    // sws_getCachedContext() either returns the old context or frees it, so ownership is released
    // to it and the result taken back.
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, sourceFormat, size_.width,
                                       size_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return fail("preparing the picture scaler", AVERROR(ENOMEM));
    // The same BT.709 coefficients serve both sides. The final 0, 1 << 16 and 1 << 16 are neutral
    // brightness, contrast and saturation in 16.16 fixed point.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in, limited-range YUV out, as the stream is tagged.
    sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    scalerSourceWidth_ = frame.width;
    scalerSourceHeight_ = frame.height;
    scalerSourceFormat_ = sourceFormat;
  }
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a fresh one in that case instead of overwriting it.
  if (const int result = av_frame_make_writable(videoFrame_.get()); result < 0) return fail("preparing a frame", result);
  // A picture stored from the bottom up is read from its last row back.
  const std::size_t lastRow = frame.bottomUp ? frame.stride * static_cast<std::size_t>(frame.height - 1) : 0;
  // With four rows of 16 bytes stored bottom-up, reading starts at byte 48 and steps by -16: 48,
  // 32, 16, 0.
  const std::uint8_t* sourcePlanes[] = {frame.pixels.data() + lastRow};
  const int stride = static_cast<int>(frame.stride);
  const int sourceStrides[] = {frame.bottomUp ? -stride : stride};
  sws_scale(scaler_.get(), sourcePlanes, sourceStrides, 0, frame.height, videoFrame_->data, videoFrame_->linesize);
  videoFrame_->pts = pts;
  if (!send(video_.get(), videoStream_, videoFrame_.get())) return;

  // Held chunks can be placed only now that time zero is known, and they go in arrival order ahead
  // of later sound.
  if (first) {
    std::deque<CapturedAudioChunk> held;
    held.swap(audioBeforeSession_);
    samplesBeforeSession_ = 0;
    for (const auto& chunk : held) encodeAudioChunk(chunk);
  }
}

void CaptureEncoder::addAudio(const CapturedAudioChunk& chunk) {
  if (failure_ || finished_ || chunk.frameCount() == 0) return;
  if (!sessionStart_) {
    audioBeforeSession_.push_back(chunk);
    samplesBeforeSession_ += chunk.frameCount();
    // Drops the oldest chunk only while the others still cover half a second. With 20 ms chunks,
    // the 26th makes 520 ms, so one goes and 25 stay. A single remaining chunk is never dropped,
    // so front() stays valid.
    while (samplesBeforeSession_ - audioBeforeSession_.front().frameCount() >= audioHeldBeforeSession) {
      samplesBeforeSession_ -= audioBeforeSession_.front().frameCount();
      audioBeforeSession_.pop_front();
    }
    return;
  }
  encodeAudioChunk(chunk);
}

// Places a chunk on the track's sample timeline, cutting its start or putting silence before it
// where needed, then queues it. `nextAudioSample_` is the position just after the last queued
// sample.
void CaptureEncoder::encodeAudioChunk(const CapturedAudioChunk& chunk) {
  const std::int64_t measured = sampleAt(chunk.time - *sessionStart_);
  int skip = 0;
  int silence = 0;
  if (!nextAudioSample_) {
    // The first sound taken: what played before the first frame is cut off.
    if (measured + chunk.frameCount() <= 0) return;
    // A chunk of 1000 samples starting 300 before the first picture has `measured` -300: 300 are
    // skipped and 700 begin at sample 0. One starting at 500 skips nothing, and the track's first
    // timestamp is 500, without added silence.
    skip = static_cast<int>(std::max<std::int64_t>(-measured, 0));
    nextAudioSample_ = measured + skip;
    nextAudioFramePts_ = *nextAudioSample_;
  } else if (chunk.followsGap) {
    // Positive drift means sound is missing: 250 ms becomes 250 ms of silence, while 60 ms is
    // ignored. Negative drift means the count is ahead, so samples are cut, at most the whole
    // chunk.
    const std::int64_t drift = measured - *nextAudioSample_;
    if (drift > audioResyncSamples) {
      silence = static_cast<int>(drift);
    } else if (drift < -audioResyncSamples) {
      skip = static_cast<int>(std::min<std::int64_t>(-drift, chunk.frameCount()));
    }
  }
  const int count = chunk.frameCount() - skip;
  if (count <= 0) return;

  // The zeros left at the front are the silence: with `silence` 2 and `count` 3, each plane holds
  // 0, 0 and then three samples.
  std::vector<float> left(static_cast<std::size_t>(silence + count), 0.0F);
  std::vector<float> right(left.size(), 0.0F);
  for (int index = 0; index < count; ++index) {
    const auto source = static_cast<std::size_t>(skip + index) * CapturedAudioChunk::channels;
    left[static_cast<std::size_t>(silence + index)] = chunk.samples[source];
    right[static_cast<std::size_t>(silence + index)] = chunk.samples[source + 1];
  }
  void* planes[] = {left.data(), right.data()};
  if (const int result = av_audio_fifo_write(fifo_.get(), planes, silence + count); result < 0) {
    return fail("queueing audio", result);
  }
  *nextAudioSample_ += silence + count;
  writeAudioFrames(AudioRest::keep);
}

// Cuts the queue into encoder frames. With a frame size of 1024 and 2500 samples queued, two
// frames go out and 452 wait for the next chunk; on a flush they go as a short last frame if the
// codec accepts one. Timestamps advance by samples sent, so they trail `nextAudioSample_` by what
// is still queued.
void CaptureEncoder::writeAudioFrames(AudioRest rest) {
  const int frameSize = audio_->frame_size;
  const bool smallLastFrame = audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  while (!failure_) {
    const int available = av_audio_fifo_size(fifo_.get());
    if (available == 0 || (available < frameSize && (rest == AudioRest::keep || !smallLastFrame))) return;
    const int count = std::min(available, frameSize);
    if (const int result = av_frame_make_writable(audioFrame_.get()); result < 0) return fail("preparing audio", result);
    audioFrame_->nb_samples = count;
    if (const int result = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(audioFrame_->data), count);
        result < 0) {
      return fail("reading queued audio", result);
    }
    audioFrame_->pts = nextAudioFramePts_;
    nextAudioFramePts_ += count;
    if (!send(audio_.get(), audioStream_, audioFrame_.get())) return;
  }
}

// Hands one frame to the encoder and moves every packet it has ready into the file. A null frame
// tells the encoder that no more input comes, so it gives out what it still holds. False means a
// failure has been recorded.
bool CaptureEncoder::send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
  if (const int result = avcodec_send_frame(codec, frame); result < 0) {
    fail(codec == video_.get() ? "encoding video" : "encoding audio", result);
    return false;
  }
  while (true) {
    const int result = avcodec_receive_packet(codec, packet_.get());
    // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are the
    // normal way out of the loop.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      fail(codec == video_.get() ? "encoding video" : "encoding audio", result);
      return false;
    }
    av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so it can be reused
    // without an unref. It may hold packets back to order the two tracks by time.
    if (const int written = av_interleaved_write_frame(format_.get(), packet_.get()); written < 0) {
      failWriting(written);
      return false;
    }
  }
}

void CaptureEncoder::fail(const char* step, int code) {
  // Only the first failure is kept, so a later error does not hide the one that stopped the
  // recording.
  if (failure_) return;
  failure_ = RecorderFailure{RecorderError::writerConfigurationFailed,
                             std::string("The recording could not be written (") + step + ": " + ffmpegErrorText(code) + ")."};
}

// Used for errors from the muxer, where the user is told that the earlier part remains; finish()
// does not remove the file after such a failure.
void CaptureEncoder::failWriting(int code) {
  if (failure_) return;
  // The fragments written before stay in the file and play.
  failure_ = RecorderFailure{RecorderError::writerConfigurationFailed,
                             "The recording stopped because its file could not be written (" + ffmpegErrorText(code) +
                                 "). What was recorded until then is kept."};
}

// Works once; a second call returns a failure. The result is the file's path or the reason the
// recording ended early.
CaptureEncoder::Outcome CaptureEncoder::finish() {
  if (finished_) return RecorderFailure::of(RecorderError::writerConfigurationFailed);
  finished_ = true;
  // Without a picture there is no time zero, so sound alone makes no recording and the file goes.
  if (!sessionStart_) {
    file_->remove();
    return RecorderFailure::of(RecorderError::noFramesCaptured);
  }
  // Queued samples must reach the encoder before the null frame, after which it takes no more
  // input. The audio steps are skipped when no sound was ever placed.
  if (!failure_ && nextAudioSample_) writeAudioFrames(AudioRest::flush);
  if (!failure_) send(video_.get(), videoStream_, nullptr);
  if (!failure_ && nextAudioSample_) send(audio_.get(), audioStream_, nullptr);
  // The trailer comes after both encoders are drained, since it writes out the last fragment.
  if (!failure_) {
    if (const int result = av_write_trailer(format_.get()); result < 0) failWriting(result);
  }
  // The file is closed even after a failure, and an earlier failure is reported ahead of a closing
  // error.
  const auto closeError = file_->close();
  if (failure_) return *failure_;
  if (closeError) return RecorderFailure{RecorderError::writerConfigurationFailed, *closeError};
  return path_;
}
