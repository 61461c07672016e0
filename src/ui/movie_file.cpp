/*
 * Reads a movie's sound track and frame rate with FFmpeg. Each entry point opens its own demuxer
 * through openInput. The Input owner and the deleter structs free the context, codec, frame and
 * packet on every return path. decodeMovieSound picks the best audio stream and discards the
 * others. It then feeds packets to the decoder, and drain hands each decoded frame to append,
 * which mixes it to mono through sampleAt until the length limit stops it. movieFrameRate only
 * reads the rates in the stream header.
 */
#include "ui/movie_file.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

namespace rv {
namespace {

struct CloseInput {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct FreeCodec {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Input = std::unique_ptr<AVFormatContext, CloseInput>;

Input openInput(const std::string& path) {
  AVFormatContext* f = nullptr;
  if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  // The input is owned before its streams are probed, so a failing probe still closes it when
  // nullptr is returned.
  Input input(f);
  if (avformat_find_stream_info(f, nullptr) < 0) return nullptr;
  return input;
}

// Sample i of channel c as -1 ... 1, for every sample format FFmpeg's decoders put out.
float sampleAt(const AVFrame& frame, int channels, int c, int i) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const uint8_t* data = planar ? frame.extended_data[c] : frame.extended_data[0];
  // Planar formats keep one plane per channel, indexed by sample. Packed formats interleave the
  // channels, so in stereo, sample 2 of channel 1 sits at 2 * 2 + 1 = 5.
  const int k = planar ? i : i * channels + c;
  // The layout is already settled by data and k. Switching on the packed twin of the format
  // therefore lets one case serve both the planar and the packed form.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      // Unsigned 8-bit samples centre on 128: 0 gives -1, 128 gives 0 and 255 gives 127 / 128,
      // about 0.99.
      return (data[k] - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(data)[k] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
      return static_cast<float>(reinterpret_cast<const int32_t*>(data)[k] / 2147483648.0);
    case AV_SAMPLE_FMT_S64:
      return static_cast<float>(reinterpret_cast<const int64_t*>(data)[k] / 9223372036854775808.0);
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(data)[k];
    case AV_SAMPLE_FMT_DBL:
      return static_cast<float>(reinterpret_cast<const double*>(data)[k]);
    default:
      return 0;
  }
}

// Appends the frame's samples, mixed down to mono; false once the length limit is reached.
bool append(const AVFrame& frame, Wave& wave) {
  const int channels = frame.ch_layout.nb_channels;
  if (channels <= 0 || frame.nb_samples <= 0) return true;
  // The rate is widened to size_t before multiplying, so the product is not computed in int. At
  // 48000 Hz the limit is 48000 * 600 = 28,800,000 samples.
  const size_t limit = static_cast<size_t>(wave.rate) * kMovieSoundSecondsLimit;
  for (int i = 0; i < frame.nb_samples; ++i) {
    if (wave.samples.size() >= limit) return false;
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += sampleAt(frame, channels, c, i);
    // The channels are averaged rather than summed, so a signal present in all channels keeps its
    // level. The clamp bounds float and double samples, which can lie outside -1 ... 1.
    wave.samples.push_back(std::clamp(sum / channels, -1.0f, 1.0f));
  }
  return true;
}

}  // namespace

std::optional<Wave> decodeMovieSound(const std::string& path) {
  Input input = openInput(path);
  if (!input) return std::nullopt;
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || decoder == nullptr) return std::nullopt;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    // Discarded streams are skipped by the demuxer. The stream_index check in the reading loop
    // still filters whatever arrives.
    if (static_cast<int>(i) != stream) input->streams[i]->discard = AVDISCARD_ALL;
  }
  std::unique_ptr<AVCodecContext, FreeCodec> codec(avcodec_alloc_context3(decoder));
  std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
  if (!codec || !frame || !packet) return std::nullopt;
  if (avcodec_parameters_to_context(codec.get(), input->streams[stream]->codecpar) < 0 ||
      avcodec_open2(codec.get(), decoder, nullptr) < 0 || codec->sample_rate <= 0) {
    return std::nullopt;
  }
  Wave wave;
  wave.rate = codec->sample_rate;
  bool room = true;
  // Takes every frame the decoder has ready. Once append reports the limit, room turns false,
  // which ends both this loop and the reading loop.
  auto drain = [&] {
    while (room && avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      room = append(*frame, wave);
      av_frame_unref(frame.get());
    }
  };
  while (room && av_read_frame(input.get(), packet.get()) >= 0) {
    // A damaged packet is skipped; the decoder goes on with the next one.
    if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0) {
      drain();
    }
    av_packet_unref(packet.get());
  }
  // A null packet starts draining, so the frames the decoder still holds come out. Without it, the
  // tail of the track would be lost.
  if (avcodec_send_packet(codec.get(), nullptr) >= 0) drain();
  if (wave.samples.empty()) return std::nullopt;
  return wave;
}

double movieFrameRate(const std::string& path) {
  Input input = openInput(path);
  if (!input) return 0;
  const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return 0;
  const AVStream* s = input->streams[stream];
  // avg_frame_rate is tried first and r_frame_rate second. A rate with a zero or negative part,
  // such as 0/1, is skipped.
  for (AVRational r : {s->avg_frame_rate, s->r_frame_rate}) {
    if (r.num > 0 && r.den > 0) return av_q2d(r);
  }
  return 0;
}

}  // namespace rv
