/*
 * Mixes the attached MixerKernel objects into one SDL audio stream. open() asks for 44100 Hz
 * stereo float in 1024-frame buffers and keeps the rate the device grants. SDL then calls callback
 * on its audio thread; fill sums the mixers under lock_ and, under recordLock_, appends the result
 * to the recording. attach, detach, record and drainRecording run on other threads and share those
 * two locks with fill.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace rv {

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    // Balances the SDL_InitSubSystem of the open() that succeeded.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlAudioOutput::open() {
  if (device_ != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // With SDL_AUDIO_ALLOW_FREQUENCY_CHANGE the device may run at another rate. Format and channel
  // count stay as asked, with SDL converting them.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The granted rate is the one every mixer is told to render at.
  rate_ = have.freq;
  // Unpausing starts the callbacks.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::attach(MixerKernel* mixer) {
  std::lock_guard<std::mutex> g(lock_);
  if (std::find(mixers_.begin(), mixers_.end(), mixer) == mixers_.end()) mixers_.push_back(mixer);
}

void SdlAudioOutput::detach(MixerKernel* mixer) {
  std::lock_guard<std::mutex> g(lock_);
  mixers_.erase(std::remove(mixers_.begin(), mixers_.end(), mixer), mixers_.end());
}

void SdlAudioOutput::record(bool on) {
  std::lock_guard<std::mutex> g(recordLock_);
  recording_ = on;
  if (!on) recorded_.clear();
}

void SdlAudioOutput::drainRecording(std::vector<float>& into) {
  into.clear();
  std::lock_guard<std::mutex> g(recordLock_);
  into.swap(recorded_);
}

void SdlAudioOutput::callback(void* self, unsigned char* stream, int len) {
  // len counts bytes. A stereo float frame is 8 bytes, so 8192 bytes are 1024 frames.
  static_cast<SdlAudioOutput*>(self)->fill(reinterpret_cast<float*>(stream),
                                           len / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioOutput::fill(float* out, int frames) {
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  std::lock_guard<std::mutex> g(lock_);
  scratch_.resize(2 * static_cast<size_t>(frames));
  for (MixerKernel* m : mixers_) {
    m->render(scratch_.data(), frames, rate_);
    // Each mixer's output is added, then clamped to [-1, 1] after that mixer. Two mixers at 0.8
    // give 1.0, not 1.6.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] + scratch_[i], -1.0f, 1.0f);
  }
  std::lock_guard<std::mutex> r(recordLock_);
  if (recording_) recorded_.insert(recorded_.end(), out, out + 2 * static_cast<size_t>(frames));
}

}  // namespace rv
