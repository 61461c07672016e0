// What a lineside signal tells the driver. The route works out the picture a signal head shows
// from its kind and its aspect, and everything a picture means comes from one table: the speed
// its passing allows, the call-out key's aspect class, the advice class, whether it is a stop
// picture for the plates beside the head or for the call-outs, and the cab indication. Rules read
// the meaning of the signal in view (`DrivingState::signalShown`) instead of picture numbers.
#pragma once

#include <cstdint>

namespace rv {

// The speed a passed signal allows: none, or an entry of "[Speed_Signal]", or no restriction.
enum class SignalSpeed : uint8_t {
  Unchanged,      // the picture sets no speed (repeaters, cab indications above stop, none)
  Stop,           // 0 km/h
  Restricting,    // "[Speed_Signal]" entry 1
  Caution,        // entry 2
  Reduced,        // entry 3
  Clear,          // entry 4
  NoRestriction,  // 999
};

// The advice a beginner gets when running faster than the picture's speed.
enum class SignalAdvice : uint8_t { None, Caution, Reduced, Restricting };

struct SignalMeaning {
  SignalSpeed passing = SignalSpeed::Unchanged;
  int calloutClip = -1;  // the call-out key's clip of the aspect class; -1: no class
  SignalAdvice advice = SignalAdvice::None;
  bool stopForPlates = false;    // the left and right plates take their stop pictures
  bool stopForCallouts = false;  // refused by a "[SignalKanko]" row of mode 1
  int cabIndication = -1;        // 0 ... 7: a cab-signal picture (35 ... 42)
};

// The meaning of a picture; a number outside the table (999: no signal in view) means nothing.
const SignalMeaning& signalMeaning(int picture);

// The signal in view as the rules see it: its picture (the data format's `signalImageNow`, 999
// none) and what the picture means, always set together.
class SignalShown {
 public:
  static constexpr int32_t kNone = 999;
  void set(int32_t picture) {
    picture_ = picture;
    meaning_ = &signalMeaning(picture);
  }
  void clear() { set(kNone); }
  int32_t picture() const { return picture_; }
  bool none() const { return picture_ == kNone; }
  const SignalMeaning& meaning() const { return *meaning_; }

 private:
  int32_t picture_ = kNone;
  const SignalMeaning* meaning_ = &signalMeaning(kNone);
};

// The picture of a signal head of this kind showing this aspect while it is in view (`outside`
// pictures: 0 at stop, 12 at any other aspect, also for head kinds outside the table).
// `maxSpeed` is the vehicle's "[MaxSpeed]": heads of kind 7 and 8 show their high-speed clear
// picture from 161 km/h.
int signalPicture(int headKind, int aspect, int maxSpeed);

}  // namespace rv
