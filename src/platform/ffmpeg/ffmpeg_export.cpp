/*
 * Writes an MP4 film with H.264 pictures and AAC sound through FFmpeg under the name in partial_,
 * and renames it to path_ only once finish() has succeeded. open() checks the format and sets up
 * both encoders, their streams, the frames and the swscale context, then opens the file and writes
 * the header. addPicture() converts each BGRA picture to 4:2:0 and encodes it. addSound() buffers
 * interleaved 16-bit samples and encodes them in frames of the encoder's size. Every packet passes
 * through encode(). The first failure is kept in error_, and from then on the add calls refuse.
 * finish() flushes and renames the file; abandon() frees everything and deletes a partial file it
 * had opened.
 */
#include "platform/ffmpeg/ffmpeg_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace rv {
namespace {

// Encoder threads: fixed, so that the file does not depend on the machine's processor count.
constexpr int kVideoThreads = 2;
constexpr int64_t kSoundBitRate = 160000;

std::string averrorText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

}  // namespace

// A writer destroyed before finish() takes its partial file with it.
FfmpegMovieWriter::~FfmpegMovieWriter() {
  abandon();
}

// Only the first failure is kept; later ones are often its consequences. A code of 0 adds no
// FFmpeg reason. The result is always false, so callers can write `return fail(...)`.
bool FfmpegMovieWriter::fail(const std::string& what, int averror) {
  if (error_.empty()) {
    error_ = "cannot write " + path_ + ": " + what;
    if (averror < 0) error_ += " (" + averrorText(averror) + ")";
  }
  return false;
}

bool FfmpegMovieWriter::open(const std::string& path, const Format& format, std::string& error) {
  // FFmpeg's own messages stay quiet: every failure is reported here, with its reason.
  static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
  (void)quiet;
  // Reopening a writer drops any film still in progress, together with its partial file.
  abandon();
  error_.clear();
  path_ = path;
  partial_ = partialPath(path);
  format_ = format;
  pictures_ = soundFrames_ = soundEncoded_ = 0;
  // Records the reason, hands it to the caller and tears everything down. Each setup failure below
  // returns through this.
  auto failed = [&](const std::string& what, int averror = 0) {
    fail(what, averror);
    error = error_;
    abandon();
    return false;
  };
  if (format.width < 1 || format.height < 1 || format.width > 16384 || format.height > 16384) {
    return failed("the picture size " + std::to_string(format.width) + "x" +
                  std::to_string(format.height) + " is not between 1 and 16384 pixels");
  }
  if (format.fps < 1 || format.fps > 1000 || format.sampleRate < 8000) {
    return failed("a frame rate or sound rate out of range");
  }
  // A folder in the file's place would only refuse the name at the end of the run.
  if (std::error_code ec; std::filesystem::is_directory(path, ec)) {
    return failed("a folder has that name");
  }
  // 4:2:0 halves the colour samples in both directions, so the coded size is even. For example,
  // (1281 + 1) & ~1 = 1282, while (1280 + 1) & ~1 = 1280.
  codedWidth_ = (format.width + 1) & ~1;
  codedHeight_ = (format.height + 1) & ~1;

  int rc = avformat_alloc_output_context2(&muxer_, nullptr, "mp4", partial_.c_str());
  if (rc < 0 || !muxer_) return failed("no MP4 writer in this FFmpeg", rc);

  // Pictures: H.264, 4:2:0, BT.601 limited range, as swscale converts by default.
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return failed("this FFmpeg has no libx264 encoder");
  video_ = avcodec_alloc_context3(h264);
  if (!video_) return failed("out of memory");
  video_->width = codedWidth_;
  video_->height = codedHeight_;
  video_->pix_fmt = AV_PIX_FMT_YUV420P;
  // With a time base of 1/fps, a picture's pts is its index. At 30 fps, picture 45 lies at 1.5 s.
  video_->time_base = AVRational{1, format.fps};
  video_->framerate = AVRational{format.fps, 1};
  video_->gop_size = std::max(1, 2 * format.fps);  // a key frame every two seconds for seeking
  video_->thread_count = kVideoThreads;
  video_->colorspace = AVCOL_SPC_SMPTE170M;
  video_->color_primaries = AVCOL_PRI_SMPTE170M;
  video_->color_trc = AVCOL_TRC_SMPTE170M;
  video_->color_range = AVCOL_RANGE_MPEG;
  // MP4 keeps the codec setup in the file header, so the encoder puts it in extradata instead of
  // repeating it in the stream.
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(video_->priv_data, "preset", "veryfast", 0);
  av_opt_set(video_->priv_data, "crf", "20", 0);
  if ((rc = avcodec_open2(video_, h264, nullptr)) < 0) {
    return failed("the H.264 encoder refused the pictures", rc);
  }
  videoStream_ = avformat_new_stream(muxer_, nullptr);
  if (!videoStream_) return failed("out of memory");
  videoStream_->time_base = video_->time_base;
  videoStream_->avg_frame_rate = video_->framerate;
  // This runs after avcodec_open2, so the extradata the encoder produced is copied into the
  // stream.
  avcodec_parameters_from_context(videoStream_->codecpar, video_);

  // Sound: AAC, stereo, planar float as FFmpeg's encoder takes it.
  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) return failed("this FFmpeg has no AAC encoder");
  audio_ = avcodec_alloc_context3(aac);
  if (!audio_) return failed("out of memory");
  audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio_->sample_rate = format.sampleRate;
  av_channel_layout_default(&audio_->ch_layout, 2);
  audio_->bit_rate = kSoundBitRate;
  // Sound time stamps count samples. At 48000 Hz, pts 96000 is 2 s.
  audio_->time_base = AVRational{1, format.sampleRate};
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(audio_, aac, nullptr)) < 0) {
    return failed("the AAC encoder refused the sound", rc);
  }
  audioStream_ = avformat_new_stream(muxer_, nullptr);
  if (!audioStream_) return failed("out of memory");
  audioStream_->time_base = audio_->time_base;
  avcodec_parameters_from_context(audioStream_->codecpar, audio_);

  picture_ = av_frame_alloc();
  sound_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!picture_ || !sound_ || !packet_) return failed("out of memory");
  picture_->format = AV_PIX_FMT_YUV420P;
  picture_->width = codedWidth_;
  picture_->height = codedHeight_;
  if ((rc = av_frame_get_buffer(picture_, 0)) < 0) return failed("out of memory", rc);
  sound_->format = AV_SAMPLE_FMT_FLTP;
  sound_->sample_rate = format.sampleRate;
  av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
  // An encoder that reports no fixed frame size gets frames of 1024 samples.
  sound_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : 1024;
  if ((rc = av_frame_get_buffer(sound_, 0)) < 0) return failed("out of memory", rc);
  // Source and target are both the coded size: addPicture has already padded the picture to even
  // dimensions.
  sws_ = sws_getContext(codedWidth_, codedHeight_, AV_PIX_FMT_BGRA, codedWidth_, codedHeight_,
                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) return failed("no conversion of the pictures to 4:2:0");

  if ((rc = avio_open(&muxer_->pb, partial_.c_str(), AVIO_FLAG_WRITE)) < 0) {
    // Here the message carries only FFmpeg's reason. Nothing has been written yet, so abandon()
    // finds no file to delete.
    error = "cannot write " + path_ + ": " + averrorText(rc);
    error_ = error;
    abandon();
    return false;
  }
  AVDictionary* options = nullptr;
  // With faststart, the muxer moves the index to the front of the file when the trailer is
  // written.
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(muxer_, &options);
  av_dict_free(&options);
  if (rc < 0) return failed("the MP4 header cannot be written", rc);
  open_ = true;
  return true;
}

// A null frame flushes the encoder. EAGAIN means the encoder wants more input; EOF means a flush
// is complete. Both end the loop normally.
bool FfmpegMovieWriter::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int rc = avcodec_send_frame(codec, frame);
  if (rc < 0) return fail("the encoder stopped", rc);
  for (;;) {
    rc = avcodec_receive_packet(codec, packet_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return fail("the encoder stopped", rc);
    // The muxer may change a stream's time base while writing the header, so packets are rescaled
    // from the encoder's.
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    rc = av_interleaved_write_frame(muxer_, packet_);  // takes the packet's data
    if (rc < 0) return fail("a write failed", rc);
  }
}

bool FfmpegMovieWriter::addPicture(const uint8_t* pixels, int strideBytes) {
  if (!open_ || !error_.empty()) return false;
  // swscale reads its source in blocks of 16 pixels, beyond the end of a row whose width is no
  // multiple of them: the picture is converted from a copy whose rows are 64 bytes apart with
  // room after the last. An odd size gets its last column and row repeated up to the even one.
  const size_t row = (static_cast<size_t>(codedWidth_) * 4 + 63) & ~size_t{63};
  padded_.resize(row * codedHeight_ + 64);
  for (int y = 0; y < codedHeight_; ++y) {
    // When the height is odd, the padded last row repeats the picture's last row.
    const uint8_t* from =
        pixels + static_cast<size_t>(std::min(y, format_.height - 1)) * strideBytes;
    uint8_t* to = padded_.data() + row * y;
    std::memcpy(to, from, static_cast<size_t>(format_.width) * 4);
    if (codedWidth_ > format_.width) {
      std::memcpy(to + format_.width * 4, from + (format_.width - 1) * 4, 4);
    }
  }
  const uint8_t* source = padded_.data();
  const int stride = static_cast<int>(row);
  // The encoder may still hold the previous picture's buffers; if it does, this gives picture_ new
  // buffers.
  int rc = av_frame_make_writable(picture_);
  if (rc < 0) return fail("out of memory", rc);
  const uint8_t* planes[1] = {source};
  const int strides[1] = {stride};
  sws_scale(sws_, planes, strides, 0, codedHeight_, picture_->data, picture_->linesize);
  picture_->pts = pictures_++;
  return encode(video_, videoStream_, picture_);
}

bool FfmpegMovieWriter::addSound(const int16_t* stereo, int frames) {
  if (!open_ || !error_.empty()) return false;
  if (frames <= 0) return true;
  // One frame is a left/right pair, so the buffer grows by 2 × frames values.
  pending_.insert(pending_.end(), stereo, stereo + 2 * static_cast<size_t>(frames));
  soundFrames_ += frames;
  // Only whole encoder frames are encoded here; the remainder waits in pending_.
  return encodeSound(false);
}

bool FfmpegMovieWriter::encodeSound(bool all) {
  const int size = sound_->nb_samples > 0 ? sound_->nb_samples : 1024;
  const int full = audio_->frame_size > 0 ? audio_->frame_size : size;
  const bool shortLast = (audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
  size_t at = 0;
  const size_t available = pending_.size() / 2;
  // Example: with full = 1024 and 2500 frames pending, two frames are encoded and 452 are kept.
  // With `all` set, a third frame of 452 is encoded as well.
  while (available - at >= static_cast<size_t>(full) || (all && at < available)) {
    const int n = static_cast<int>(std::min<size_t>(full, available - at));
    int rc = av_frame_make_writable(sound_);
    if (rc < 0) return fail("out of memory", rc);
    // A shorter last frame is given as it is where the encoder takes one, else filled with
    // silence (which then lies beyond the sound's end).
    sound_->nb_samples = shortLast ? n : full;
    auto* left = reinterpret_cast<float*>(sound_->data[0]);
    auto* right = reinterpret_cast<float*>(sound_->data[1]);
    for (int i = 0; i < sound_->nb_samples; ++i) {
      const bool inside = i < n;
      // Dividing by 32768 maps −32768 to −1.0 and 32767 to just under 1.0.
      left[i] = inside ? pending_[2 * (at + i)] / 32768.0f : 0.0f;
      right[i] = inside ? pending_[2 * (at + i) + 1] / 32768.0f : 0.0f;
    }
    sound_->pts = soundEncoded_;
    // The next time stamp advances by the real samples only, never by the silence added as
    // padding.
    soundEncoded_ += n;
    at += n;
    if (!encode(audio_, audioStream_, sound_)) return false;
  }
  // All consumed samples are removed at once, after the loop.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(2 * at));
  return true;
}

bool FfmpegMovieWriter::finish(std::string& error) {
  if (!open_) {
    error = error_.empty() ? "cannot write " + path_ + ": the film was never begun" : error_;
    abandon();
    return false;
  }
  // The order is: remaining sound, then the picture flush, then the sound flush, then the trailer.
  // The first step that fails sets error_ and stops the rest.
  if (error_.empty() && encodeSound(true) && encode(video_, videoStream_, nullptr) &&
      encode(audio_, audioStream_, nullptr)) {
    const int rc = av_write_trailer(muxer_);
    if (rc < 0) fail("the MP4 index cannot be written", rc);
  }
  if (error_.empty()) {
    // The file is closed here so that a failed close is reported before any rename.
    const int rc = avio_closep(&muxer_->pb);
    if (rc < 0) fail("closing the file failed", rc);
  }
  if (!error_.empty()) {
    error = error_;
    abandon();
    return false;
  }
  // Every handle is closed before the rename. pb is already null, so release() does not close the
  // file again.
  release();
  if (std::rename(partial_.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    // If the rename fails, the complete film under the partial name is deleted.
    std::remove(partial_.c_str());
    return false;
  }
  return true;
}

// This works on a writer that was only partly set up, because each FFmpeg free call here accepts
// null.
void FfmpegMovieWriter::release() {
  if (muxer_ && muxer_->pb) avio_closep(&muxer_->pb);
  avformat_free_context(muxer_);
  muxer_ = nullptr;
  videoStream_ = audioStream_ = nullptr;
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  sws_freeContext(sws_);
  sws_ = nullptr;
  padded_.clear();
  pending_.clear();
  open_ = false;
}

void FfmpegMovieWriter::abandon() {
  // The partial file is deleted only when this writer opened it. A failure before avio_open leaves
  // any file of that name alone.
  const bool hadFile = muxer_ && muxer_->pb;
  release();
  if (hadFile) std::remove(partial_.c_str());
}

}  // namespace rv
