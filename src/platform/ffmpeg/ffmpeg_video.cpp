#include "platform/ffmpeg/ffmpeg_video.h"

#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <numeric>

#include "platform/file_resolve.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace rv {
namespace {

// Pictures kept after they were decoded: enough for a few steps back and for the frames a fast
// train passes between two passes.
constexpr size_t kRecentPictures = 8;
// Pictures kept on request (the frames jumps land on).
constexpr size_t kKeptPictures = 24;
// Pictures of at least this many pixels (1280 x 720) are decoded with frame threads.
constexpr int64_t kFrameThreadPixels = 1280 * 720;
// A group of pictures longer than this is decoded whole (its order is not read).
constexpr int kLongestGroupRead = 4096;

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

// nal_ref_idc of the first slice of an H.264 picture (0: no other picture refers to it; the
// same for all its slices), or -1 when the packet holds no slice. `lengthSize` 0: NAL units
// after start codes; 1 ... 4: after a big-endian length of that many bytes.
int sliceReferenceIdc(const uint8_t* data, int size, int lengthSize) {
  auto sliceHeader = [](uint8_t header) {
    const int type = header & 0x1f;
    return type >= 1 && type <= 5 ? (header >> 5) & 3 : -1;
  };
  if (lengthSize > 0) {
    for (int64_t at = 0; at + lengthSize < size;) {
      int64_t length = 0;
      for (int i = 0; i < lengthSize; ++i) length = (length << 8) | data[at + i];
      at += lengthSize;
      if (length <= 0 || at + length > size) return -1;
      if (const int idc = sliceHeader(data[at]); idc >= 0) return idc;
      at += length;
    }
    return -1;
  }
  for (int i = 0; i + 3 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      if (const int idc = sliceHeader(data[i + 3]); idc >= 0) return idc;
      i += 2;
    }
  }
  return -1;
}

// Offered formats: VA-API's when it is among them, else the first one decoded in memory.
AVPixelFormat pickHardwareFormat(AVCodecContext*, const AVPixelFormat* formats) {
  for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == AV_PIX_FMT_VAAPI) return *f;
  }
  for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
    if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL)) return *f;
  }
  return AV_PIX_FMT_NONE;
}

bool offersVaapi(const AVCodec* decoder) {
  for (int i = 0;; ++i) {
    const AVCodecHWConfig* config = avcodec_get_hw_config(decoder, i);
    if (!config) return false;
    if (config->device_type == AV_HWDEVICE_TYPE_VAAPI &&
        (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
      return true;
    }
  }
}

}  // namespace

FfmpegVideoSource::~FfmpegVideoSource() {
  close();
}

void FfmpegVideoSource::close() {
  dropPictures();
  forgetKeptFrames();
  sws_freeContext(sws_);
  sws_ = nullptr;
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_frame_free(&scaled_);
  conversion_ = {};
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  av_frame_free(&transfer_);
  avcodec_free_context(&codec_);
  av_buffer_unref(&hardwareDevice_);
  av_parser_close(parser_);
  parser_ = nullptr;
  avcodec_free_context(&parserCodec_);
  avformat_close_input(&format_);
  streamIndex_ = -1;
  open_ = false;
  info_ = {};
  hardwareWorked_ = false;
  decoderBroken_ = false;
  packetCount_ = 0;
  keyPackets_.clear();
  keyDts_.clear();
  groups_.clear();
  nalLengthSize_ = 0;
  nextOutput_ = -1;
  current_ = -1;
  packetPending_ = false;
  draining_ = false;
  nextPacket_ = -1;
  skipGroup_ = -1;
  sendFromRank_ = -1;
  lastSeek_ = {};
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

  // VA-API when the machine has it; any failure there falls back to decoding in memory.
  VideoOpenResult result = VideoOpenResult::NoDecoder;
  if (choice_ == DecoderChoice::Auto) result = openDecoder(true);
  if (result != VideoOpenResult::Ok) result = openDecoder(false);
  if (result != VideoOpenResult::Ok) return result;

  frame_ = av_frame_alloc();
  transfer_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !transfer_ || !packet_) return VideoOpenResult::NoMemory;

  // The slice headers' picture order tells which pictures a seek may leave out.
  const AVCodecParameters* params = format_->streams[streamIndex_]->codecpar;
  if (params->codec_id == AV_CODEC_ID_H264) {
    parser_ = av_parser_init(AV_CODEC_ID_H264);
    parserCodec_ = avcodec_alloc_context3(nullptr);
    if (!parser_ || !parserCodec_ || avcodec_parameters_to_context(parserCodec_, params) < 0) {
      return VideoOpenResult::NoMemory;
    }
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    // Length-prefixed NAL units (MP4, Matroska) announce their length size in the "avcC" box.
    if (params->extradata_size >= 7 && params->extradata[0] == 1) {
      nalLengthSize_ = (params->extradata[4] & 3) + 1;
    }
  }

  result = buildKeyFrameTable();
  if (result != VideoOpenResult::Ok) return result;
  groups_.assign(keyPackets_.size(), GroupOrder{});
  open_ = true;
  return VideoOpenResult::Ok;
}

// Opens the stream's decoder: on VA-API (false when the machine has none, or the codec cannot
// use it) or in memory with frame and slice threads.
VideoOpenResult FfmpegVideoSource::openDecoder(bool hardware) {
  avcodec_free_context(&codec_);
  av_buffer_unref(&hardwareDevice_);
  const AVCodecParameters* params = format_->streams[streamIndex_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
  if (!decoder) return VideoOpenResult::NoDecoder;
  if (hardware &&
      (!offersVaapi(decoder) ||
       av_hwdevice_ctx_create(&hardwareDevice_, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)) {
    return VideoOpenResult::NoDecoder;
  }
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_) return VideoOpenResult::NoMemory;
  int ret = avcodec_parameters_to_context(codec_, params);
  if (ret < 0)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::NoDecoder;
  if (hardware) {
    codec_->hw_device_ctx = av_buffer_ref(hardwareDevice_);
    codec_->get_format = pickHardwareFormat;
    // Surfaces for the pictures this source keeps beside the decoder's own.
    codec_->extra_hw_frames = static_cast<int>(kRecentPictures + kKeptPictures);
    codec_->thread_count = 1;
  } else {
    // Frame threads: single-slice H.264, as encoders write it by default, has no other
    // parallelism. Slice threads still help the videos that have slices. Below high definition
    // a picture decodes in well under a millisecond and handing pictures between threads
    // costs more than it saves: one thread.
    const bool large = int64_t{params->width} * params->height >= kFrameThreadPixels;
    codec_->thread_count = threads_ > 0 ? threads_ : large ? 0 : 1;
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  }
  ret = avcodec_open2(codec_, decoder, nullptr);
  if (ret < 0)
    return ret == AVERROR(ENOMEM) ? VideoOpenResult::NoMemory : VideoOpenResult::NoDecoder;
  info_.kind = hardware ? DecoderInfo::Kind::Vaapi : DecoderInfo::Kind::Software;
  info_.codec = decoder->name;
  info_.threads = hardware ? 0 : std::max(1, codec_->thread_count);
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

int FfmpegVideoSource::groupOf(int n) const {
  return static_cast<int>(std::upper_bound(keyPackets_.begin(), keyPackets_.end(), n) -
                          keyPackets_.begin()) -
         1;
}

int FfmpegVideoSource::recentPictures() const {
  return static_cast<int>(kRecentPictures);
}

int FfmpegVideoSource::decodePosition() const {
  return nextOutput_ >= 0 ? current_ : -1;
}

int FfmpegVideoSource::keyFrameAtOrBefore(int n) const {
  if (!open_ || n < 0) return 0;
  const int group = groupOf(n);
  return group >= 0 ? keyPackets_[group] : 0;
}

bool FfmpegVideoSource::decodeFrame(int n, FrameBuffer& out) {
  if (!open_ || decoderBroken_ || n < 0 || n >= packetCount_) return false;
  const AVFrame* picture = heldPicture(n);
  if (!picture) {
    if (!decodeUpTo(n)) return false;
    picture = heldPicture(n);
    if (!picture) return false;
  }
  return convertPicture(picture, n, out);
}

bool FfmpegVideoSource::keepFrame(int n) {
  if (!open_ || decoderBroken_ || n < 0 || n >= packetCount_) return false;
  for (const Picture& p : kept_) {
    if (p.number == n) return true;
  }
  if (kept_.size() >= kKeptPictures) return false;
  const AVFrame* picture = heldPicture(n);
  if (!picture) {
    if (!decodeUpTo(n)) return false;
    picture = heldPicture(n);
    if (!picture) return false;
  }
  AVFrame* copy = av_frame_clone(picture);
  if (!copy) return false;
  kept_.push_back({n, copy});
  return true;
}

void FfmpegVideoSource::forgetKeptFrames() {
  for (Picture& p : kept_) av_frame_free(&p.frame);
  kept_.clear();
}

// Brings the decoder to frame n. A hardware decoder that fails before its first picture gives
// way to decoding in memory, silently.
bool FfmpegVideoSource::decodeUpTo(int n) {
  if (decodeUpToOnce(n)) {
    if (info_.kind == DecoderInfo::Kind::Vaapi) hardwareWorked_ = true;
    return true;
  }
  if (info_.kind != DecoderInfo::Kind::Vaapi || hardwareWorked_ || interrupted()) return false;
  forgetPosition();
  dropPictures();
  if (openDecoder(false) != VideoOpenResult::Ok) {
    // Nothing decodes this file any more; the key frame table stays as it was, another thread
    // may be reading it.
    decoderBroken_ = true;
    return false;
  }
  return decodeUpToOnce(n);
}

// Decodes on from where the decoder stands when no key frame lies between, otherwise from the
// key frame before n. Every picture output on the way is kept among the recent ones.
bool FfmpegVideoSource::decodeUpToOnce(int n) {
  const int group = groupOf(n);
  // On from where the decoder stands, unless n lies among the pictures a seek still leaves out.
  const bool leftOut = skipGroup_ == group && n - keyPackets_[group] < sendFromRank_;
  const bool forward =
      nextOutput_ >= 0 && n >= nextOutput_ && keyPackets_[group] <= nextOutput_ && !leftOut;
  if (!forward) {
    // The group's order is read before the seek: reading moves the demuxer.
    const bool leaveOut = fastSeek_ && parser_ && readGroupOrder(group).usable;
    if (!seekToKeyFrameFor(n)) {
      forgetPosition();
      return false;
    }
    lastSeek_ = {};
    catchingUp_ = true;
    if (leaveOut && nextOutput_ == keyPackets_[group]) {
      // The last few frames before n are decoded all the same: kept among the recent pictures,
      // they serve steps back without a seek.
      skipGroup_ = group;
      sendFromRank_ = std::max(0, n - keyPackets_[group] - static_cast<int>(kRecentPictures) + 1);
    }
  }
  while (nextOutput_ <= n) {
    // Stopped between two pictures, the decoder keeps its place: it goes on from there.
    if (interrupted()) return false;
    if (!decodeNextPicture()) {
      forgetPosition();
      return false;
    }
    // A hardware decoder that handed out a picture in memory could not take the stream.
    if (info_.kind == DecoderInfo::Kind::Vaapi && frame_->format != AV_PIX_FMT_VAAPI) {
      forgetPosition();
      return false;
    }
    // While pictures are left out, an output is numbered by the display rank of the packet it
    // came from; otherwise outputs are counted.
    int number = nextOutput_;
    if (skipGroup_ >= 0) {
      const int key = keyPackets_[skipGroup_];
      const GroupOrder& order = groups_[skipGroup_];
      const int64_t packet = frame_->pts;
      if (packet >= key && packet < key + static_cast<int64_t>(order.rank.size())) {
        number = key + order.rank[packet - key];
      }
    }
    // The wanted frame did not come (a picture that failed to decode, or an order that was not
    // what the slice headers said): nothing is delivered rather than a wrong frame.
    if (number < nextOutput_ || number > n) {
      forgetPosition();
      return false;
    }
    current_ = number;
    nextOutput_ = number + 1;
    remember(number);
  }
  catchingUp_ = false;
  return current_ == n;
}

// Reads group `group` once from its key frame to the next: every picture's order count from its
// slice header, ranked into display order, and whether it is a reference picture. The group is
// usable when every picture has its own order count and the key frame comes first.
const FfmpegVideoSource::GroupOrder& FfmpegVideoSource::readGroupOrder(int group) {
  GroupOrder& order = groups_[group];
  if (order.read) return order;
  order.read = true;
  const int key = keyPackets_[group];
  const int64_t end =
      group + 1 < static_cast<int>(keyPackets_.size()) ? keyPackets_[group + 1] : packetCount_;
  const int count = static_cast<int>(end - key);
  if (count <= 1 || count > kLongestGroupRead) return order;

  // The decoder's position is lost with the demuxer's: the next decode seeks.
  forgetPosition();
  if (av_seek_frame(format_, streamIndex_, keyDts_[group], AVSEEK_FLAG_BACKWARD) < 0 ||
      !readVideoPacket() || packetStamp(packet_) != keyDts_[group]) {
    forgetPosition();
    return order;
  }
  // The order counts start afresh at the key frame.
  av_parser_close(parser_);
  parser_ = av_parser_init(AV_CODEC_ID_H264);
  if (!parser_) {
    forgetPosition();
    return order;
  }
  parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  std::vector<int> orderCount(count);
  std::vector<uint8_t> unreferenced(count);
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    if (i > 0 && !readVideoPacket()) {
      ok = false;
      break;
    }
    parser_->output_picture_number = INT_MIN;
    uint8_t* data = nullptr;
    int size = 0;
    av_parser_parse2(parser_, parserCodec_, &data, &size, packet_->data, packet_->size,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    orderCount[i] = parser_->output_picture_number;
    const int idc = sliceReferenceIdc(packet_->data, packet_->size, nalLengthSize_);
    ok = orderCount[i] != INT_MIN && idc >= 0;
    unreferenced[i] = idc == 0;
    av_packet_unref(packet_);
  }
  forgetPosition();
  if (!ok) return order;
  std::vector<int> byOrder(count);
  std::iota(byOrder.begin(), byOrder.end(), 0);
  std::stable_sort(byOrder.begin(), byOrder.end(),
                   [&](int a, int b) { return orderCount[a] < orderCount[b]; });
  if (byOrder[0] != 0 || unreferenced[0]) return order;
  for (int r = 1; r < count; ++r) {
    if (orderCount[byOrder[r]] == orderCount[byOrder[r - 1]]) return order;
  }
  order.rank.assign(count, 0);
  for (int r = 0; r < count; ++r) order.rank[byOrder[r]] = r;
  order.unreferenced = std::move(unreferenced);
  order.usable = true;
  return order;
}

// Seeks to the last key frame at or before frame n and leaves its packet pending for the
// decoder. Should the demuxer land elsewhere, it falls back to the start of the stream.
bool FfmpegVideoSource::seekToKeyFrameFor(int n) {
  const int wanted = groupOf(n);
  for (int index : {wanted, 0}) {
    forgetPosition();
    avcodec_flush_buffers(codec_);
    draining_ = false;
    if (av_seek_frame(format_, streamIndex_, keyDts_[index], AVSEEK_FLAG_BACKWARD) >= 0 &&
        readVideoPacket()) {
      auto found = std::find(keyDts_.begin(), keyDts_.end(), packetStamp(packet_));
      if (found != keyDts_.end() && keyPackets_[found - keyDts_.begin()] <= n) {
        nextOutput_ = keyPackets_[found - keyDts_.begin()];
        packet_->pts = nextOutput_;
        nextPacket_ = nextOutput_ + 1;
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
// (leaving out those a seek does not need) and draining it at the end of the stream.
bool FfmpegVideoSource::decodeNextPicture() {
  for (;;) {
    int ret = avcodec_receive_frame(codec_, frame_);
    if (ret == 0) return true;
    if (draining_ || ret == AVERROR_EOF) return false;
    // EAGAIN, or a picture that failed to decode: feed more input.
    while (!packetPending_) {
      if (!readVideoPacket()) {
        avcodec_send_packet(codec_, nullptr);
        draining_ = true;
        break;
      }
      const int number = nextPacket_++;
      if (skipGroup_ >= 0) {
        const int key = keyPackets_[skipGroup_];
        const GroupOrder& order = groups_[skipGroup_];
        const int at = number - key;
        if (at >= 0 && at < static_cast<int>(order.rank.size()) && order.unreferenced[at] &&
            order.rank[at] < sendFromRank_) {
          if (catchingUp_) ++lastSeek_.packetsSkipped;
          av_packet_unref(packet_);
          continue;
        }
      }
      // The packet's number rides through the decoder's reordering to its picture.
      packet_->pts = number;
      packetPending_ = true;
    }
    if (draining_) continue;
    ret = avcodec_send_packet(codec_, packet_);
    if (ret == AVERROR(EAGAIN)) continue;  // take a picture out first, then resend
    if (catchingUp_) ++lastSeek_.packetsRead;
    // Sent, or rejected as broken: either way this packet is done with.
    av_packet_unref(packet_);
    packetPending_ = false;
  }
}

const AVFrame* FfmpegVideoSource::heldPicture(int n) const {
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    if (it->number == n) return it->frame;
  }
  for (const Picture& p : kept_) {
    if (p.number == n) return p.frame;
  }
  return nullptr;
}

void FfmpegVideoSource::remember(int number) {
  AVFrame* copy = av_frame_clone(frame_);
  if (!copy) return;
  if (recent_.size() >= kRecentPictures) {
    av_frame_free(&recent_.front().frame);
    recent_.pop_front();
  }
  recent_.push_back({number, copy});
}

bool FfmpegVideoSource::convertPicture(const AVFrame* picture, int number, FrameBuffer& out) {
  if (picture->format == AV_PIX_FMT_VAAPI) {
    // A hardware picture is copied to memory first.
    av_frame_unref(transfer_);
    if (av_hwframe_transfer_data(transfer_, picture, 0) < 0) return false;
    picture = transfer_;
  }
  ConversionKey key;
  key.width = picture->width;
  key.height = picture->height;
  key.fullRange = picture->color_range == AVCOL_RANGE_JPEG;
  key.format = withoutFullRange(static_cast<AVPixelFormat>(picture->format), key.fullRange);
  key.colorspace = picture->colorspace;
  const bool scaled = outputWidth_ > 0 && outputHeight_ > 0;
  key.outWidth = scaled ? outputWidth_ : key.width;
  key.outHeight = scaled ? outputHeight_ : key.height;
  if (key.width <= 0 || key.height <= 0) return false;
  const bool twoSteps = key.format == AV_PIX_FMT_YUV420P &&
                        (key.outWidth != key.width || key.outHeight != key.height);
  if (!sws_ || !(key == conversion_)) {
    conversion_ = {};
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&scaled_);
    const AVPixelFormat format = static_cast<AVPixelFormat>(key.format);
    if (twoSteps) {
      // The samples keep their range and colour space while they are scaled.
      scaler_ = sws_getContext(key.width, key.height, format, key.outWidth, key.outHeight, format,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
      scaled_ = av_frame_alloc();
      if (!scaler_ || !scaled_) return false;
      scaled_->format = format;
      scaled_->width = key.outWidth;
      scaled_->height = key.outHeight;
      if (av_frame_get_buffer(scaled_, 0) < 0) return false;
      const int* coefficients = sws_getCoefficients(key.colorspace);
      sws_setColorspaceDetails(scaler_, coefficients, key.fullRange, coefficients, key.fullRange, 0,
                               1 << 16, 1 << 16);
    }
    // Otherwise scaling happens in the same pass as the colour conversion: the picture is written
    // once, at the size it is shown at.
    const int inWidth = twoSteps ? key.outWidth : key.width;
    const int inHeight = twoSteps ? key.outHeight : key.height;
    sws_ = sws_getCachedContext(sws_, inWidth, inHeight, format, key.outWidth, key.outHeight,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    // sws_getCoefficients falls back to BT.601 for an unspecified colour space.
    sws_setColorspaceDetails(sws_, sws_getCoefficients(key.colorspace), key.fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    conversion_ = key;
  }
  if (twoSteps) {
    sws_scale(scaler_, picture->data, picture->linesize, 0, key.height, scaled_->data,
              scaled_->linesize);
    picture = scaled_;
  }

  // BGRA from a picture without alpha fills the fourth byte with 255, as QImage's RGB32 wants.
  // Rows are a multiple of 64 bytes apart: swscale's fast path from 4:2:0 writes whole blocks of
  // 16 pixels, past the end of a shorter row (and of the last one), or leaves the pixels after
  // the last whole block unwritten when the rows are too close for a block.
  out.width = key.outWidth;
  out.height = key.outHeight;
  out.stride = (key.outWidth * 4 + 63) & ~63;
  out.pixels.resize(static_cast<size_t>(out.stride) * out.height);
  out.version = newFrameVersion();
  out.number = number;
  uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {out.stride, 0, 0, 0};
  sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, planes, strides);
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
  catchingUp_ = false;
  nextOutput_ = -1;
  current_ = -1;
  nextPacket_ = -1;
  skipGroup_ = -1;
  sendFromRank_ = -1;
}

void FfmpegVideoSource::dropPictures() {
  for (Picture& p : recent_) av_frame_free(&p.frame);
  recent_.clear();
}

}  // namespace rv
