#include "platform/ffmpeg/ffmpeg_video.h"

#include <filesystem>

#include <algorithm>
#include <cerrno>

#include "platform/file_resolve.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace rv {
namespace {

// What avformat_open_input reports, as an open result.
VideoOpenResult openInputResult(int error) {
  switch (error) {
    case AVERROR_INVALIDDATA:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
    case AVERROR_EOF:  // an empty file
      return VideoOpenResult::BadFormat;
    case AVERROR(ENOMEM):
      return VideoOpenResult::NoMemory;
    case AVERROR(EIO):
      return VideoOpenResult::ReadError;
    default:  // missing, unreadable, a folder, and everything else
      return VideoOpenResult::CannotOpen;
  }
}

// The packet's own time stamp, used only to recognise a key frame again after a seek.
int64_t packetStamp(const AVPacket* packet) {
  return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

// The "J" formats are the plain YUV layouts with full-range samples; swscale wants the plain
// format and the range told separately.
AVPixelFormat withoutFullRange(AVPixelFormat format, int& fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
      fullRange = 1;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      fullRange = 1;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      fullRange = 1;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      fullRange = 1;
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      fullRange = 1;
      return AV_PIX_FMT_YUV411P;
    default:
      return format;
  }
}

}  // namespace

FfmpegVideoSource::~FfmpegVideoSource() {
  close();
}

void FfmpegVideoSource::close() {
  sws_freeContext(sws_);
  sws_ = nullptr;
  conversion_ = {};
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  streamIndex_ = -1;
  open_ = false;
  packetCount_ = 0;
  keyPackets_.clear();
  keyDts_.clear();
  nextOutput_ = -1;
  current_ = -1;
  packetPending_ = false;
  draining_ = false;
}

VideoOpenResult FfmpegVideoSource::open(const std::string& path) {
  // Failures reach the user as this program's own messages; FFmpeg's log would only repeat them
  // on the terminal.
  static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
  (void)quiet;
  close();
  const std::string resolved = resolveDataPath(path);
  // Only regular files: opening a FIFO would wait for a writer, a folder is no video.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(resolved, ec)) return VideoOpenResult::CannotOpen;
  VideoOpenResult result = openResolved(resolved);
  // A demuxer chosen on a weak guess from the content (a text file can pass for subtitles)
  // that then yields no usable video means the file was never a video to begin with.
  bool weakGuess = format_ && format_->probe_score <= AVPROBE_SCORE_MAX / 4;
  if (weakGuess && (result == VideoOpenResult::NoFileInfo || result == VideoOpenResult::NoStream ||
                    result == VideoOpenResult::NoDecoder)) {
    result = VideoOpenResult::BadFormat;
  }
  if (result != VideoOpenResult::Ok) close();
  return result;
}

VideoOpenResult FfmpegVideoSource::openResolved(const std::string& path) {
  int ret = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
  if (ret < 0) return openInputResult(ret);

  ret = avformat_find_stream_info(format_, nullptr);
  if (ret < 0)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::NoFileInfo;

  // The first real video stream; a cover picture stored as a stream does not count.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (streamIndex_ < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      streamIndex_ = static_cast<int>(i);
    }
  }
  if (streamIndex_ < 0) return VideoOpenResult::NoStream;
  // Let the demuxer skip over the other streams' data instead of handing it to us.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
  }

  const AVCodecParameters* params = format_->streams[streamIndex_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
  if (!decoder) return VideoOpenResult::NoDecoder;
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_) return VideoOpenResult::NoMemory;
  ret = avcodec_parameters_to_context(codec_, params);
  if (ret < 0)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::NoDecoder;
  // Slice threads only: frame threads would add their own delay to every random access.
  codec_->thread_count = threads_;
  codec_->thread_type = FF_THREAD_SLICE;
  ret = avcodec_open2(codec_, decoder, nullptr);
  if (ret < 0)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::NoDecoder;

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) return VideoOpenResult::NoMemory;

  VideoOpenResult result = buildKeyFrameTable();
  if (result != VideoOpenResult::Ok) return result;
  open_ = true;
  return VideoOpenResult::Ok;
}

// Counts the frames and finds the key frames. The demuxer's index gives both without reading
// the file when it lists every frame (AVI, MP4); otherwise the video packets are read once.
VideoOpenResult FfmpegVideoSource::buildKeyFrameTable() {
  AVStream* stream = format_->streams[streamIndex_];
  int entries = avformat_index_get_entries_count(stream);
  if (stream->nb_frames > 0 && entries == stream->nb_frames) {
    bool usable = true;
    int64_t previous = AV_NOPTS_VALUE;
    for (int i = 0; i < entries && usable; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
      // Empty frames and frames an edit list drops never reach the decoder: count by reading.
      usable = entry && entry->size > 0 && !(entry->flags & AVINDEX_DISCARD_FRAME) &&
               (previous == AV_NOPTS_VALUE || entry->timestamp > previous);
      if (!usable) break;
      previous = entry->timestamp;
      if ((entry->flags & AVINDEX_KEYFRAME) || i == 0) {
        keyPackets_.push_back(i);
        keyDts_.push_back(entry->timestamp);
      }
    }
    if (usable) {
      packetCount_ = entries;
      return VideoOpenResult::Ok;
    }
    keyPackets_.clear();
    keyDts_.clear();
  }

  int ret;
  while ((ret = av_read_frame(format_, packet_)) >= 0) {
    if (packet_->stream_index == streamIndex_ && packet_->size > 0) {
      if ((packet_->flags & AV_PKT_FLAG_KEY) || packetCount_ == 0) {
        keyPackets_.push_back(static_cast<int>(packetCount_));
        keyDts_.push_back(packetStamp(packet_));
      }
      ++packetCount_;
    }
    av_packet_unref(packet_);
  }
  if (ret != AVERROR_EOF)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::ReadError;
  return VideoOpenResult::Ok;
}

bool FfmpegVideoSource::decodeFrame(int n, FrameBuffer& out) {
  if (!open_ || n < 0 || n >= packetCount_) return false;
  if (n != current_) {
    // Decoding on from where the decoder stands beats a seek unless a key frame lies between.
    int key = *(std::upper_bound(keyPackets_.begin(), keyPackets_.end(), n) - 1);
    bool forward = nextOutput_ >= 0 && n >= nextOutput_ && key <= nextOutput_;
    if (!forward && !seekToKeyFrameFor(n)) {
      forgetPosition();
      return false;
    }
    while (nextOutput_ <= n) {
      if (!decodeNextPicture()) {
        forgetPosition();
        return false;
      }
      current_ = nextOutput_++;
    }
  }
  return convertPicture(out);
}

// Seeks to the last key frame at or before frame n and leaves its packet pending for the
// decoder. Should the demuxer land elsewhere, it falls back to the start of the stream.
bool FfmpegVideoSource::seekToKeyFrameFor(int n) {
  size_t wanted =
      std::upper_bound(keyPackets_.begin(), keyPackets_.end(), n) - keyPackets_.begin() - 1;
  for (size_t index : {wanted, size_t{0}}) {
    forgetPosition();
    avcodec_flush_buffers(codec_);
    draining_ = false;
    if (av_seek_frame(format_, streamIndex_, keyDts_[index], AVSEEK_FLAG_BACKWARD) >= 0 &&
        readVideoPacket()) {
      auto found = std::find(keyDts_.begin(), keyDts_.end(), packetStamp(packet_));
      if (found != keyDts_.end() && keyPackets_[found - keyDts_.begin()] <= n) {
        nextOutput_ = keyPackets_[found - keyDts_.begin()];
        packetPending_ = true;
        return true;
      }
    }
    if (index == 0) break;
  }
  forgetPosition();
  return false;
}

// Reads the next non-empty packet of the video stream into packet_.
bool FfmpegVideoSource::readVideoPacket() {
  while (av_read_frame(format_, packet_) >= 0) {
    if (packet_->stream_index == streamIndex_ && packet_->size > 0) return true;
    av_packet_unref(packet_);
  }
  return false;
}

// Brings the decoder's next output picture into frame_, feeding it packets as it asks for them
// and draining it at the end of the stream.
bool FfmpegVideoSource::decodeNextPicture() {
  for (;;) {
    int ret = avcodec_receive_frame(codec_, frame_);
    if (ret == 0) return true;
    if (draining_ || ret == AVERROR_EOF) return false;
    // EAGAIN, or a picture that failed to decode: feed more input.
    if (!packetPending_) {
      if (!readVideoPacket()) {
        avcodec_send_packet(codec_, nullptr);
        draining_ = true;
        continue;
      }
      packetPending_ = true;
    }
    ret = avcodec_send_packet(codec_, packet_);
    if (ret == AVERROR(EAGAIN)) continue;  // take a picture out first, then resend
    // Sent, or rejected as broken: either way this packet is done with.
    av_packet_unref(packet_);
    packetPending_ = false;
  }
}

bool FfmpegVideoSource::convertPicture(FrameBuffer& out) {
  ConversionKey key;
  key.width = frame_->width;
  key.height = frame_->height;
  key.fullRange = frame_->color_range == AVCOL_RANGE_JPEG;
  key.format = withoutFullRange(static_cast<AVPixelFormat>(frame_->format), key.fullRange);
  key.colorspace = frame_->colorspace;
  const bool scaled = outputWidth_ > 0 && outputHeight_ > 0;
  key.outWidth = scaled ? outputWidth_ : key.width;
  key.outHeight = scaled ? outputHeight_ : key.height;
  if (key.width <= 0 || key.height <= 0) return false;
  if (!sws_ || !(key == conversion_)) {
    // Scaling happens in the same pass as the colour conversion: the picture is written once,
    // at the size it is shown at.
    sws_ = sws_getCachedContext(sws_, key.width, key.height, static_cast<AVPixelFormat>(key.format),
                                key.outWidth, key.outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
    if (!sws_) {
      conversion_ = {};
      return false;
    }
    // sws_getCoefficients falls back to BT.601 for an unspecified colour space.
    sws_setColorspaceDetails(sws_, sws_getCoefficients(key.colorspace), key.fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    conversion_ = key;
  }

  // BGRA from a picture without alpha fills the fourth byte with 255, as QImage's RGB32 wants.
  out.width = key.outWidth;
  out.height = key.outHeight;
  out.stride = key.outWidth * 4;
  out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
  out.version = newFrameVersion();
  uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {out.stride, 0, 0, 0};
  sws_scale(sws_, frame_->data, frame_->linesize, 0, key.height, planes, strides);
  return true;
}

void FfmpegVideoSource::setOutputSize(int width, int height) {
  // A size beyond what any screen shows is refused: the pixels are allocated for it.
  constexpr int kLimit = 16384;
  if (width <= 0 || height <= 0 || width > kLimit || height > kLimit) width = height = 0;
  outputWidth_ = width;
  outputHeight_ = height;
}

void FfmpegVideoSource::forgetPosition() {
  if (packet_) av_packet_unref(packet_);
  packetPending_ = false;
  nextOutput_ = -1;
  current_ = -1;
}

}  // namespace rv
