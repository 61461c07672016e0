/*
 * Synthesises every sound of the demo pack from a few generators and writes each one as a WAV
 * through the Pack. The generators noise, tone and silence build Samples buffers at kSampleRate.
 * The in-place shapers soften, gain, envelope, decay, makeLoop and normalize, together with the
 * combiners mixInto and concat, turn those buffers into bells, clicks, hisses, motors, horns and
 * chimes. writeVehicleSounds fills one buffer per DriveSound number and writes it under the name
 * at the same index in driveSoundNames, so that list and the enum must keep the same order.
 * writeRouteSounds likewise writes by RouteSound number into routeSoundFiles, and all noise is
 * seeded.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pack.h"
#include "wav.h"

namespace demo {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Small deterministic noise source.
class Noise {
 public:
  // A zero state would stay zero under the xorshift steps below, so seed 0 is replaced by 1.
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  // One 32-bit xorshift step; dividing the state by 2^31 and subtracting 1 maps 0 … 2^32−1 onto
  // [−1, 1).
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ / 2147483648.0 - 1.0);
  }

 private:
  uint32_t s_;
};

// Truncates, so a duration shorter than one sample period gives 0 samples.
int samplesOf(double seconds) {
  return static_cast<int>(seconds * kSampleRate);
}

Samples silence(double seconds) {
  return Samples(samplesOf(seconds), 0.0f);
}

// Noise through a one-pole low-pass (cutoff in Hz), optionally a high-pass as well.
Samples noise(double seconds, uint32_t seed, double lowCut, double highCut = 0) {
  Noise n(seed);
  Samples s(samplesOf(seconds));
  // One-pole coefficient exp(−2π·fc/rate): a low cutoff puts a near 1, which smooths heavily, and
  // a high cutoff puts it near 0.
  const double a = std::exp(-kTwoPi * lowCut / kSampleRate);
  const double b = highCut > 0 ? std::exp(-kTwoPi * highCut / kSampleRate) : 0;
  double lp = 0, hp = 0;
  for (float& x : s) {
    lp = (1 - a) * n.next() + a * lp;
    // hp is a second one-pole low-pass run on lp, so lp − hp is lp with its part below highCut
    // taken off; with highCut 0, hp stays 0 and only the low-pass applies.
    hp = highCut > 0 ? (1 - b) * lp + b * hp : 0;
    x = static_cast<float>(lp - hp);
  }
  // Normalise to ±1 peak.
  float peak = 1e-6f;
  // Starting at 1e-6 keeps the division below finite for an empty or all-zero buffer.
  for (float x : s) peak = std::max(peak, std::abs(x));
  for (float& x : s) x /= peak;
  return s;
}

// A tone with harmonics (amplitude of harmonic k+1 in h[k]).
Samples tone(double seconds, double freq, std::vector<double> h, double vibrato = 0) {
  Samples s(samplesOf(seconds));
  // Phase is accumulated sample by sample rather than computed from t, so the vibrato can vary the
  // frequency without jumps in the waveform.
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i / static_cast<double>(kSampleRate);
    // Vibrato is a 5.5 Hz sine that scales the frequency by 1 ± vibrato: 0.05 on a 2000 Hz tone
    // swings it between 1900 and 2100 Hz.
    phase += kTwoPi * freq * (1 + vibrato * std::sin(kTwoPi * 5.5 * t)) / kSampleRate;
    double v = 0;
    // Harmonic k+1 uses (k+1)×phase; h = {1, 0, 0.35} gives the fundamental plus the third
    // harmonic at 0.35 and no second.
    for (size_t k = 0; k < h.size(); ++k) v += h[k] * std::sin((k + 1) * phase);
    s[i] = static_cast<float>(v);
  }
  return s;
}

// Makes a sound loop without a seam: its last `fade` seconds are cross-faded into its beginning
// and then dropped, so that the end leads smoothly into the start.
void makeLoop(Samples& s, double fade) {
  const size_t f = static_cast<size_t>(fade * kSampleRate);
  // Needs more than 2×fade samples so that the faded head and the dropped tail don't overlap;
  // otherwise the sound is left as it is.
  if (f == 0 || s.size() <= 2 * f) return;
  const size_t n = s.size() - f;
  for (size_t i = 0; i < f; ++i) {
    const double a = static_cast<double>(i) / f;
    // Weight a rises from 0 to 1, so s[0] becomes s[n], the sample that followed the new last
    // sample s[n−1]; with f = 4, s[2] is half its own value and half s[n+2]. The wrap from end to
    // start thus continues the original waveform.
    s[i] = static_cast<float>(s[i] * a + s[n + i] * (1 - a));
  }
  // Drops the tail that was folded into the head.
  s.resize(n);
}

// Takes the top off a sound: a [1 2 1] / 4 filter twice, silent at the Nyquist frequency.
void soften(Samples& s) {
  for (int pass = 0; pass < 2; ++pass) {
    // prev keeps the pre-filter value of the previous sample, because s is overwritten in place;
    // samples before the start and after the end count as 0.
    float prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const float next = i + 1 < s.size() ? s[i + 1] : 0.0f;
      const float cur = s[i];
      // An alternating +1/−1 signal gives 0.25·(−1) + 0.5·1 + 0.25·(−1) = 0, hence the silence at
      // the Nyquist frequency.
      s[i] = 0.25f * prev + 0.5f * cur + 0.25f * next;
      prev = cur;
    }
  }
}

void gain(Samples& s, double g) {
  for (float& x : s) x = static_cast<float>(x * g);
}

// Attack and release in seconds (linear ramps).
void envelope(Samples& s, double attack, double release) {
  const int a = samplesOf(attack), r = samplesOf(release), n = static_cast<int>(s.size());
  for (int i = 0; i < n; ++i) {
    double e = 1;
    // Attack ramps from 0 at the first sample up to 1 at sample a.
    if (a > 0 && i < a) e = i / static_cast<double>(a);
    // Release covers the last r samples and ends at 1/r, not 0: with n = 10 and r = 4 the gains
    // are 0.75, 0.5 and 0.25 for i = 7, 8 and 9. The min lets a short sound whose ramps overlap
    // take the lower gain.
    if (r > 0 && i > n - r) e = std::min(e, (n - i) / static_cast<double>(r));
    s[i] = static_cast<float>(s[i] * e);
  }
}

// Exponential decay with time constant tau (s).
void decay(Samples& s, double tau) {
  // Multiplies by e^(−t/tau), so after one tau the level is about 0.37 and after three about 0.05.
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(s[i] * std::exp(-(i / static_cast<double>(kSampleRate)) / tau));
}

void mixInto(Samples& dst, const Samples& src, double at, double g = 1.0) {
  const size_t off = static_cast<size_t>(samplesOf(at));
  // Grows dst with silence when src runs past its end, so mixing into an empty buffer works and
  // sets its length.
  if (dst.size() < off + src.size()) dst.resize(off + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i)
    dst[off + i] = static_cast<float>(dst[off + i] + src[i] * g);
}

// Joins the parts end to end, in order, with no cross-fade.
Samples concat(std::vector<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void normalize(Samples& s, double peak) {
  // Same 1e-6 floor as in noise, so silence or an empty buffer scales by a finite factor instead
  // of dividing by zero.
  float m = 1e-6f;
  for (float x : s) m = std::max(m, std::abs(x));
  gain(s, peak / m);
}

// A struck bell: partials with their own decay.
Samples bell(double freq, double seconds, double tau) {
  // Fundamental with the third and fifth harmonics, plus a separate partial at 2.76× the
  // frequency; one decay then shapes the whole mix, and the short envelope removes the step at
  // both ends.
  Samples s = tone(seconds, freq, {1.0, 0.0, 0.35, 0.0, 0.2});
  Samples p = tone(seconds, freq * 2.76, {0.3});
  mixInto(s, p, 0);
  decay(s, tau);
  envelope(s, 0.002, 0.05);
  return s;
}

Samples click(double seconds, uint32_t seed, double freq) {
  // Noise band-limited between 300 and 2500 Hz, with a tone at freq mixed in below.
  Samples s = noise(seconds, seed, 2500, 300);
  Samples t = tone(seconds, freq, {0.6, 0.3});
  mixInto(s, t, 0);
  // A tau of a fifth of the length leaves about e^−5, under 1 %, at the end.
  decay(s, seconds / 5);
  envelope(s, 0.002, 0.005);
  normalize(s, 0.6);
  return s;
}

// Air: noise without its harshest top (no louder step between samples than a 3.5 kHz tone makes),
// faded in so that it never starts with a crack.
Samples hiss(double seconds, uint32_t seed, double attack, double release, double peak) {
  Samples s = noise(seconds, seed, 3500, 900);
  soften(s);
  // The attack is at least 0.03 s, whatever the caller passes.
  envelope(s, std::max(attack, 0.03), release);
  normalize(s, peak);
  return s;
}

// Running noise for band b (b × 10 … b × 10 + 10 km/h): rumble plus the wheels crossing rail
// joints.
Samples runBand(int b) {
  // Middle of the band in m/s: b = 3 gives 35 km/h, about 9.72 m/s.
  const double v = (b * 10 + 5) / 3.6;  // m/s
  double len = 2.0;
  // Seconds between two joints that lie 25 m apart.
  const double joint = 25.0 / v;
  // Band 0 stays at 2 s, while other bands round 2 s up to a whole number of joint periods. For b
  // = 3, joint ≈ 2.57 s, so len ≈ 2.57 s; for b = 10, joint ≈ 0.86 s and ceil(2.33) = 3, so len ≈
  // 2.57 s.
  if (b > 0) len = std::max(2.0, std::ceil(2.0 / joint) * joint);
  // The rumble cutoff rises with the band, from 155 Hz at b = 1 to 540 Hz at b = 12; the seed
  // depends only on b, so every family gets the same running noise.
  Samples s = noise(len, 1000 + b, 120 + 35.0 * b, 25);
  gain(s, 0.12 + 0.035 * b);
  if (b > 0) {
    // Four axles strike each joint; their offsets in metres become delays of axle / v seconds.
    for (double t = 0.05; t < len - 0.3; t += joint) {
      for (double axle : {0.0, 2.1, 13.9, 16.0}) {
        const double at = t + axle / v;
        // Only clicks whose 0.05 s fits before the end are mixed, so none is cut off; each click's
        // seed is its start time in ms plus b.
        if (at < len - 0.05)
          mixInto(s, click(0.05, static_cast<uint32_t>(at * 1000) + b, 180), at, 0.25 + 0.03 * b);
      }
    }
  }
  // Looping comes after all the clicks are in, so the cross-fade also blends clicks near the end
  // into the start.
  makeLoop(s, 0.05);
  // Leaves room for the motors, the air and the announcements on top.
  normalize(s, std::min(0.45, 0.12 + 0.03 * b));
  return s;
}

// A loopable motor tone: the frequency is rounded so that the loop holds whole cycles.
Samples motorTone(double freq, std::vector<double> harmonics, double noiseLevel, uint32_t seed) {
  const double seconds = 1.0;
  // Rounds to whole hertz so that the one-second tone ends on a whole cycle and loops without a
  // seam: 27.6 Hz becomes 28.
  const double f = std::round(freq * seconds) / seconds;
  Samples s = tone(seconds, f, std::move(harmonics));
  if (noiseLevel > 0) {
    // A little longer, then looped: the noise runs on across the loop's end as the tone does.
    Samples n = noise(seconds + 0.05, seed, 2500, 200);
    makeLoop(n, 0.05);
    mixInto(s, n, 0, noiseLevel);
  }
  normalize(s, 0.6);
  return s;
}

Samples horn(double f1, double f2, double seconds) {
  Samples s = tone(seconds, f1, {1, 0.6, 0.4, 0.25, 0.15});
  // The second tone is mixed at 0.8 under the first, making a two-note chord; the 40 ms attack and
  // 120 ms release keep the ends soft.
  mixInto(s, tone(seconds, f2, {1, 0.5, 0.3, 0.2}), 0, 0.8);
  envelope(s, 0.04, 0.12);
  normalize(s, 0.8);
  return s;
}

Samples chime(std::vector<double> notes, double step, double tau) {
  Samples s;
  // Each bell lasts three steps and starts i × step in: {1319, 1047} at a step of 0.45 gives bells
  // at 0 and 0.45 s that overlap, 1.8 s in all.
  for (size_t i = 0; i < notes.size(); ++i)
    mixInto(s, bell(notes[i], step * 3, tau), i * step, 0.6);
  normalize(s, 0.75);
  return s;
}

// Speech as the cab hears it through the train's loudspeakers and the driver's own voice: its
// sharpest top taken off, at a level that leaves the running sounds their room.
Samples voice(const std::string& kana, double peak = 0.6) {
  Samples s = speakJapanese(kana);
  // Softening before normalize means the peak is measured after the top has been taken off.
  soften(s);
  normalize(s, peak);
  return s;
}

void write(const Pack& pack, const std::string& rel, const Samples& s) {
  pack.writeBytes(rel, encodeWav(s));
}

std::string wavPath(const std::string& dir, const std::string& name) {
  // dir is expected to end with '/', as the results of vehicleSoundDir do.
  return dir + name + ".wav";
}

}  // namespace

const std::vector<std::string>& driveSoundNames() {
  // Built once, on the first call; the order must match DriveSound, because writeVehicleSounds
  // writes s[i] under names[i].
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int b = 0; b <= 12; ++b)
      n.push_back(b < 10 ? "run0" + std::to_string(b) : "run" + std::to_string(b));
    // The 36 names that follow kAirRelease in enum order, which brings the list to
    // kDriveSoundCount entries.
    for (const char* x : {"air_release",  "air_apply",  "emergency", "click_brake", "click_power",
                          "reverser",     "ats_bell",   "ats_chime", "ats_confirm", "atc",
                          "horn",         "horn2",      "whistle",   "door_open",   "door_close",
                          "dep_sign",     "buzzer",     "squeal",    "cp_start",    "cp_loop",
                          "cp_end",       "stop_alarm", "ats_warn",  "eb_ring",     "suppress_on",
                          "suppress_off", "hasten1",    "hasten2",   "exhaust",     "charge",
                          "points",       "step",       "idle",      "idle_door",   "engine_start",
                          "engine_stop"}) {
      n.push_back(x);
    }
    return n;
  }();
  return names;
}

std::string vehicleSoundDir(Family f) {
  switch (f) {
    case Family::kE233:
      return "sound/E233/";
    case Family::k209:
      return "sound/209/";
    case Family::kKiha:
      return "sound/kiha/";
  }
  // Reached only for a value outside the three enumerators.
  return "sound/";
}

std::vector<MotorLayer> motorLayers(Family f) {
  switch (f) {
    case Family::kE233:
      return {{"vvvf_power", 0, {0, 20, 60, 120}, {0.45, 1.2, 1.5, 2.3}, {55, 90, 80, 55}},
              {"vvvf_brake", 1, {0, 20, 60, 120}, {0.45, 1.2, 1.5, 2.3}, {45, 80, 70, 50}},
              {"motor_hum", 2, {0, 30, 80, 130}, {0.3, 0.8, 1.6, 2.4}, {20, 50, 70, 70}}};
    case Family::k209:
      return {{"motor_power", 0, {0, 25, 60, 120}, {0.35, 0.9, 1.5, 2.4}, {60, 90, 85, 60}},
              {"motor_brake", 1, {0, 25, 60, 120}, {0.35, 0.9, 1.5, 2.4}, {40, 75, 70, 50}},
              {"gear_whine", 2, {0, 30, 80, 130}, {0.4, 0.9, 1.7, 2.6}, {15, 40, 60, 65}}};
    case Family::kKiha:
      return {{"engine", -1, {25, 45, 75, 100}, {0.6, 0.9, 1.3, 1.6}, {60, 75, 90, 100}},
              {"converter", 1, {30, 50, 80, 100}, {0.7, 1.0, 1.4, 1.7}, {20, 50, 70, 70}},
              {"direct", 2, {30, 50, 80, 100}, {0.6, 0.9, 1.2, 1.4}, {20, 45, 60, 65}}};
  }
  // Empty for a value outside the enum, so writeVehicleSounds then writes no motor layers.
  return {};
}

void writeVehicleSounds(const Pack& pack, const std::string& vehicleFolder, Family f) {
  const std::string dir = vehicleFolder + vehicleSoundDir(f);
  const auto& names = driveSoundNames();
  // Each family gets its own seed so that its noise-based sounds differ, and seed + k below gives
  // each sound its own stream.
  const uint32_t seed = f == Family::kE233 ? 11 : f == Family::k209 ? 23 : 37;
  std::vector<Samples> s(kDriveSoundCount);
  // The running noise does not depend on the family.
  for (int b = 0; b <= 12; ++b) s[b] = runBand(b);
  s[kAirRelease] = hiss(1.2, seed + 1, 0.01, 0.9, 0.45);
  s[kAirApply] = hiss(0.6, seed + 2, 0.02, 0.4, 0.35);
  s[kEmergency] = hiss(2.5, seed + 3, 0.01, 1.8, 0.8);
  s[kClickBrake] = click(0.08, seed + 4, 900);
  s[kClickPower] = click(0.06, seed + 5, 1300);
  s[kReverser] = click(0.12, seed + 6, 500);
  s[kAtsBell] = concat({bell(1800, 0.25, 0.1), silence(0.0)});
  {
    Samples b;
    // Eight short bells 62.5 ms apart, each 125 ms long, so each one overlaps the next by half its
    // length.
    for (int i = 0; i < 8; ++i) mixInto(b, bell(1750, 0.125, 0.04), i * 0.0625, 0.7);
    s[kAtsBell] = b;
  }
  s[kAtsChime] = concat({chime({1319, 1047}, 0.45, 0.5), silence(0.3)});
  s[kAtsConfirm] = chime({1568}, 0.3, 0.15);
  s[kAtc] = chime({2093}, 0.25, 0.12);
  s[kHorn] = f == Family::kKiha ? horn(311, 370, 1.3) : horn(392, 466, 1.2);
  s[kHorn2] = tone(1.0, 880, {1, 0.2});
  envelope(s[kHorn2], 0.02, 0.1);
  normalize(s[kHorn2], 0.6);
  s[kWhistleLoop] = motorTone(660, {1, 0.15}, 0.02, seed + 7);
  // Door sounds play the chime first and then the air, because concat places them one after the
  // other.
  s[kDoorOpen] = concat({chime({988, 784}, 0.3, 0.35), hiss(1.6, seed + 8, 0.05, 0.6, 0.4)});
  s[kDoorClose] = concat({chime({784, 988}, 0.3, 0.35), hiss(1.8, seed + 9, 0.05, 0.3, 0.4),
                          click(0.2, seed + 10, 200)});
  s[kDepSign] =
      concat({tone(0.4, 440, {1, 0.5, 0.3}), silence(0.15), tone(0.6, 440, {1, 0.5, 0.3})});
  normalize(s[kDepSign], 0.5);
  s[kBuzzer] = tone(0.5, 330, {1, 0.7, 0.5, 0.3});
  normalize(s[kBuzzer], 0.5);
  // A loopable 3100 Hz whine; normalize sets its peak to 0.6, and the gain then brings it down to
  // 0.18.
  s[kSqueal] = motorTone(3100, {1, 0.1}, 0.05, seed + 11);
  gain(s[kSqueal], 0.3);
  s[kCpStart] =
      concat({click(0.15, seed + 12, 120), motorTone(50, {1, 0.8, 0.6, 0.4}, 0.3, seed + 13)});
  s[kCpLoop] = motorTone(50, {1, 0.8, 0.6, 0.4, 0.3}, 0.3, seed + 14);
  gain(s[kCpLoop], 0.5);
  s[kCpEnd] = hiss(1.0, seed + 15, 0.01, 0.8, 0.4);
  s[kStopAlarm] = chime({1760, 1319}, 0.2, 0.15);
  s[kAtsWarn] = concat({tone(0.3, 1000, {1}), silence(0.1), tone(0.3, 1000, {1})});
  normalize(s[kAtsWarn], 0.5);
  s[kEbRing] = tone(1.0, 2000, {1, 0.3}, 0.05);
  normalize(s[kEbRing], 0.45);
  s[kSuppressOn] = chime({1175}, 0.2, 0.1);
  s[kSuppressOff] = chime({880}, 0.2, 0.1);
  s[kHasten1] = tone(0.3, 600, {1, 0.5});
  s[kHasten2] = tone(0.6, 600, {1, 0.5});
  normalize(s[kHasten1], 0.5);
  normalize(s[kHasten2], 0.5);
  // The brake valve's exhaust and charging loop for as long as the air flows.
  s[kExhaust] = noise(1.05, seed + 16, 3500, 900);
  soften(s[kExhaust]);
  makeLoop(s[kExhaust], 0.05);
  normalize(s[kExhaust], 0.4);
  s[kCharge] = noise(1.05, seed + 17, 3500, 900);
  soften(s[kCharge]);
  makeLoop(s[kCharge], 0.05);
  normalize(s[kCharge], 0.25);
  // Four wheel clicks separated by gaps of 0.12, 0.25 and 0.1 s.
  s[kPoints] = concat({click(0.08, seed + 18, 220), silence(0.12), click(0.08, seed + 19, 200),
                       silence(0.25), click(0.08, seed + 20, 240), silence(0.1),
                       click(0.08, seed + 21, 210)});
  // The wheels over the points, heard from inside the cab: muffled, under the running noise's
  // headroom.
  soften(s[kPoints]);
  normalize(s[kPoints], 0.4);
  s[kStep] = click(0.1, seed + 22, 700);
  s[kIdle] = motorTone(28, {1, 0.9, 0.7, 0.5, 0.4, 0.3}, 0.25, seed + 23);
  // The idle is loud for kiha and kept low for the other families.
  gain(s[kIdle], f == Family::kKiha ? 0.8 : 0.2);
  // A copy: kIdleDoor, kEngineStart and kEngineStop all start from the idle after its gain.
  s[kIdleDoor] = s[kIdle];
  // A starter click, a 0.8 s 30 Hz rumble, then the idle, normalized afterwards to 0.7.
  s[kEngineStart] = concat({click(0.2, seed + 24, 150), tone(0.8, 30, {1, 0.8, 0.6}), s[kIdle]});
  normalize(s[kEngineStart], 0.7);
  s[kEngineStop] = s[kIdle];
  // The stop sound is the idle dying away with a tau of 0.35 s.
  decay(s[kEngineStop], 0.35);
  // Writes all kDriveSoundCount buffers, each one under the name at its index.
  for (int i = 0; i < kDriveSoundCount; ++i) write(pack, wavPath(dir, names[i]), s[i]);

  for (const MotorLayer& l : motorLayers(f)) {
    Samples m;
    if (f == Family::kE233) {
      // The kagen-2 layer uses 160 Hz and the others 420 Hz; seed + 30 + kagen gives each layer
      // its own noise.
      m = motorTone(l.kagen == 2 ? 160 : 420, {1, 0.45, 0.3, 0.2, 0.12, 0.08}, 0.05,
                    seed + 30 + l.kagen);
    } else if (f == Family::k209) {
      m = motorTone(l.kagen == 2 ? 520 : 180, {1, 0.7, 0.5, 0.35, 0.2}, 0.12, seed + 40 + l.kagen);
    }
    if (f != Family::kKiha) {
      // A whine over the running noise, not above everything; the hum below it.
      gain(m, l.kagen == 2 ? 0.35 : 0.5);
    } else {
      // For kiha, the kagen −1 layer is a 45 Hz tone and the others 240 Hz; with kagen −1 the seed
      // works out to seed + 49.
      m = motorTone(l.kagen == -1 ? 45 : 240, {1, 0.9, 0.75, 0.55, 0.4, 0.3, 0.2}, 0.2,
                    seed + 50 + l.kagen);
    }
    write(pack, wavPath(dir, l.file), m);
  }
  if (f == Family::kKiha) {
    // An extra file that only kiha writes, outside the layer list.
    Samples shift = motorTone(300, {1, 0.5, 0.25}, 0.1, seed + 60);
    write(pack, wavPath(dir, "shift"), shift);
  }
}

std::vector<std::string> routeSoundFiles(const Line& line) {
  // The fixed entries come in RouteSound order, so files[k] is the path for sound number k.
  std::vector<std::string> f = {"sound/route/start.wav",       "sound/route/melody.wav",
                                "sound/route/signal_stop.wav", "sound/route/signal_go.wav",
                                "sound/route/crossing.wav",    "sound/route/tunnel.wav",
                                "sound/route/platform.wav",    "sound/route/movie_doors.wav"};
  // Three entries per station from index 8: station i's arrival, next and soon sounds land at 8 +
  // 3i, 9 + 3i and 10 + 3i, which is what routeArrivalSound, routeNextSound and routeSoonSound
  // compute.
  for (size_t i = 0; i < line.stations.size(); ++i) {
    const std::string n = std::to_string(i);
    f.push_back("sound/route/arrive" + n + ".wav");
    f.push_back("sound/route/next" + n + ".wav");
    f.push_back("sound/route/soon" + n + ".wav");
  }
  return f;
}

namespace {
// 22 entries; calloutFiles makes one file name per entry, at the same index.
const std::vector<std::string> kCalloutKana = {"ていし",
                                               "けいけい",
                                               "ちゅうい",
                                               "げんそく",
                                               "しんこう",
                                               "ちゅうけい せいげん",
                                               "じゅうびょう おくれ",
                                               "にじゅうびょう おくれ",
                                               "さんじゅうびょう おくれ",
                                               "よんじゅうびょう おくれ",
                                               "ごじゅうびょう おくれ",
                                               "いっぷん おくれ",
                                               "いっぷん じゅうびょう おくれ",
                                               "いっぷん にじゅうびょう おくれ",
                                               "いっぷん さんじゅうびょう おくれ",
                                               "いっぷん よんじゅうびょう おくれ",
                                               "いっぷん ごじゅうびょう おくれ",
                                               "にふん おくれ",
                                               "ていじ",
                                               "とじめ よし",
                                               "しゅっぱつ しんこう",
                                               "こうそく しんこう"};
const std::vector<std::string> kSignalKana = {"しゅっぱつ", "へいそく", "じょうない",
                                              "ふみきり よし"};
const std::vector<std::string> kOtherKana = {"きてき", "きてき", "じこく"};
const std::vector<std::string> kLimitKana = {"せいげん", "せいげん ろくじゅう",
                                             "せいげん かいじょ"};
}  // namespace

std::vector<std::string> calloutFiles() {
  std::vector<std::string> f;
  for (size_t i = 0; i < kCalloutKana.size(); ++i) {
    // Two-digit numbering: k00 … k09, then k10 … k21.
    f.push_back("sound/kanko/k" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav");
  }
  return f;
}
std::vector<std::string> signalCalloutFiles() {
  std::vector<std::string> f;
  // Numbered without padding: s0 … s3.
  for (size_t i = 0; i < kSignalKana.size(); ++i)
    f.push_back("sound/kanko/s" + std::to_string(i) + ".wav");
  return f;
}
std::vector<std::string> otherCalloutFiles() {
  std::vector<std::string> f;
  for (size_t i = 0; i < kOtherKana.size(); ++i)
    f.push_back("sound/kanko/o" + std::to_string(i) + ".wav");
  return f;
}
std::vector<std::string> limitCalloutFiles() {
  std::vector<std::string> f;
  for (size_t i = 0; i < kLimitKana.size(); ++i)
    f.push_back("sound/kanko/l" + std::to_string(i) + ".wav");
  return f;
}

void writeRouteSounds(const Pack& pack, const Line& line) {
  const std::vector<std::string> files = routeSoundFiles(line);
  // files[k] is written for RouteSound number k, which relies on routeSoundFiles keeping enum
  // order.
  auto put = [&](int k, const Samples& s) { write(pack, files[k], s); };
  put(kRouteStartAnnounce,
      voice("この でんしゃわ るーめんせん です。 まもなく はっしゃ いたします。"));
  {
    // Departure melody, then the door warning.
    Samples m;
    const double notes[] = {784, 988, 1175, 988, 1319, 1175, 988, 784, 880, 988, 1175, 1568};
    // 12 bells 0.3 s apart, each 0.9 s long: the last starts at 3.3 s and ends at 4.2 s, where the
    // voice comes in.
    for (int i = 0; i < 12; ++i) mixInto(m, bell(notes[i], 0.9, 0.35), i * 0.3, 0.5);
    // Normalizing before the voice is mixed lets the voice keep its own peak of 0.8.
    normalize(m, 0.6);
    mixInto(m, voice("どあが しまります。 ごちゅうい ください。", 0.8), 4.2);
    put(kRouteMelody, m);
  }
  put(kRouteSignalStop,
      voice("ただいま しんごう まちの ため ていしゃ しております。 しばらく おまち ください。"));
  put(kRouteSignalStopFollow, voice("おまたせ いたしました。 まもなく はっしゃ いたします。"));
  {
    Samples c;
    // Four bells, each 0.5 s long, played back to back.
    for (int i = 0; i < 4; ++i) mixInto(c, bell(700, 0.5, 0.12), i * 0.5, 0.7);
    put(kRouteCrossingBell, c);
  }
  {
    Samples t = noise(3.0, 77, 180, 20);
    normalize(t, 0.5);
    put(kRouteTunnel, t);
  }
  {
    Samples p = noise(4.0, 78, 900, 150);
    gain(p, 0.2);
    mixInto(p, chime({659, 523}, 0.4, 0.3), 1.5, 0.3);
    put(kRoutePlatform, p);
  }
  put(kRouteMovieDoors, voice("どあが しまります。 ごちゅうい ください。"));
  for (size_t i = 0; i < line.stations.size(); ++i) {
    const StationSite& st = line.stations[i];
    // side picks the word for the platform side from platformLeft; the station's kana is set into
    // fixed phrases below.
    const std::string side = st.platformLeft ? "ひだりがわ" : "みぎがわ";
    put(routeArrivalSound(static_cast<int>(i)),
        voice(st.kana + "、 " + st.kana + "。 ごじょうしゃ ありがとう ございました。"));
    put(routeNextSound(static_cast<int>(i)), voice("つぎわ " + st.kana + " です。"));
    put(routeSoonSound(static_cast<int>(i)),
        voice("まもなく " + st.kana + " です。 おでぐちわ " + side + " です。"));
  }
  // Pairs each file list with its kana list; each name list is built from the size of its kana
  // list, so names[i] and kana[i] match.
  const auto all = {std::make_pair(calloutFiles(), kCalloutKana),
                    std::make_pair(signalCalloutFiles(), kSignalKana),
                    std::make_pair(otherCalloutFiles(), kOtherKana),
                    std::make_pair(limitCalloutFiles(), kLimitKana)};
  for (const auto& [names, kana] : all) {
    for (size_t i = 0; i < names.size(); ++i) write(pack, names[i], voice(kana[i]));
  }
  // Title jingles.
  write(pack, "sound/44814.wav", chime({523, 659, 784, 1047, 784, 1047, 1319}, 0.22, 0.6));
  write(pack, "sound/start.wav", chime({784, 1047, 1319, 1568}, 0.12, 0.4));
}

}  // namespace demo
