/*
 * Turns typed characters, named keys and the mouse wheel into driving actions and their sounds.
 * typeChar moves handles, reverser, doors and announcements, then plays the handle sounds. It
 * compares the handles with powerHandlePrev and brakeHandlePrev and only afterwards stores the new
 * ones, so each character's sounds follow from the one before it. handleKeyDown and handleKeyUp
 * cover the named keys: view, debug jumps in clock, speed and video, door side and momentary
 * switches. pollHeldKeys runs per tick on the held-key set that pressKey and releaseKey keep. It
 * drives the multi-part horns, the air they draw and the hasten and buzzer sounds.
 */
#include "controls/keyboard.h"

#include "state/session_data.h"

#include <cmath>

#include "dynamics/handles.h"
#include "route/route_tick.h"
#include "sound/sound_tick.h"
#include "state/channels.h"

namespace rv {
namespace {

// The keys that move the clock and the video stop at the ends of their range.
void shiftSaturated(int32_t& value, int delta) {
  // Summing in 64 bits before saturating keeps e.g. a clock at INT32_MAX - 100 plus 900 at
  // INT32_MAX instead of wrapping.
  value = saturateToInt32(int64_t{value} + delta);
}

// The debug jumps move the video through the session's placement of the train.
void jumpVideo(SessionData& s, int64_t frame) {
  const int32_t to = saturateToInt32(frame);
  // Without a jump callback only the frame number changes.
  if (s.jumpToFrame) {
    s.jumpToFrame(to);
  } else {
    s.st.videoFrame = to;
  }
}

// "Start" a vehicle sound: stop, then play once.
void start(SessionData& s, int sound) {
  startSound(s.st.sound, vehicleChannel(s.st, sound));
}
bool idle(SessionData& s, int sound) {
  return s.st.sound.status(vehicleChannel(s.st, sound)) == 0;
}

// The sound of announcement row k: row 0 is the first line of the section.
int announceSound(const DrivingState& st, int k) {
  if (k == 0) return st.route.signalStopSound;
  // Row k of the key sequence is announcement k - 1; a missing row gives sound -1.
  const AnnounceRow* row = st.route.announcements.at(k - 1);
  return row ? row->sound : -1;
}

void announcementKey(SessionData& s) {
  auto& st = s.st;
  const int k = st.manualAnnounceIndex;
  // Valid indices run 0 ... announcementCount inclusive, so the signal-stop line plus one press
  // per announcement.
  if (k < 0 || k > st.route.announcementCount()) return;
  SoundDesk& m = s.st.sound;
  // While the current line is still sounding the key does nothing, and the index does not advance.
  if (m.status(routeChannel(st, announceSound(st, k))) != 0) return;
  // E.g. k = 2 stops announcement 1's sound and starts announcement 2's.
  if (k > 0) m.stop(routeChannel(st, announceSound(st, k - 1)));
  startSound(m, routeChannel(st, announceSound(st, k)));
  const int prob = st.route.stations.get(k).prob;
  // A stop request is raised only for stations with a nonzero prob, when the random draw is at
  // most 10; the clock time of the request is kept.
  if (prob != 0 && s.random().next(prob) <= 10) {
    st.stopRequestPending = 1;
    st.stopRequestTicks = st.clockTicks;
  }
  st.manualAnnounceIndex = k + 1;
}

void handleSounds(SessionData& s) {
  auto& st = s.st;
  const auto& v = st.veh;
  // Brake positions are stored negative, so p and h are the previous and current brake notch as
  // positive numbers and P the previous power notch.
  const int p = -st.brakeHandlePrev, h = -st.brakeHandle, P = st.powerHandlePrev;
  SoundDesk& m = s.st.sound;
  auto air = [&](const Slots<SoundPair, 11>& t, int i) { return t.get(i).air; };
  auto click = [&](const Slots<SoundPair, 11>& t, int i) { return t.get(i).click; };
  const bool deeper = st.brakeHandle < st.brakeHandlePrev;
  const bool towardsRelease = st.brakeHandle > st.brakeHandlePrev;
  // Moving deeper silences every brake air sound, up to 11 slots, before the new one starts.
  if (deeper) {
    for (int i = 0; i < v.brakeNotchCount && i < 11; ++i) {
      m.stop(vehicleChannel(st, air(v.soundBK, i)));
      m.stop(vehicleChannel(st, air(v.soundBR, i)));
      m.stop(vehicleChannel(st, air(v.soundBA, i)));
    }
  }
  if (v.brakeType == BrakeType::AutomaticAir) {
    auto startIfIdle = [&](int sound) {
      if (idle(s, sound)) start(s, sound);
    };
    // Automatic air brake: a full release plays the BK air of the notch left, a partial release
    // the BR air, and a deeper move short of emergency the BA air of the notch left.
    if (towardsRelease && st.brakeHandle == 0) {
      startIfIdle(air(v.soundBK, p - 1));
    } else if (towardsRelease) {
      startIfIdle(air(v.soundBR, p - 1));
    } else if (deeper && st.brakeHandle != -v.brakeNotchCount) {
      startIfIdle(air(v.soundBA, p));
    }
  } else {
    if (deeper) {
      // Other brakes: a move into emergency above 15 km/h, while the BA air at slot
      // brakeNotchCount is idle, plays only the click without air.
      const bool skipAir = st.brakeHandle == -v.brakeNotchCount && std::fabs(st.speedKmh) > 15 &&
                           idle(s, air(v.soundBA, v.brakeNotchCount));
      if (!skipAir && idle(s, air(v.soundBA, h - 1))) start(s, air(v.soundBA, h - 1));
      start(s, click(v.soundBA, h - 1));
    }
    if (towardsRelease) start(s, click(v.soundBR, h));
    // The release-to-zero click is withheld while any emergency or service-maximum flag is set.
    if (towardsRelease && st.brakeHandle == 0 && !st.atsEmergency && !st.ebDeviceEmergency &&
        !st.atsServiceMax) {
      start(s, click(v.soundBK, p - 1));
    }
  }
  // E.g. power 2 to 3 plays PA slot 2; 3 to 2 plays PR slot 2; 2 to 0 plays PK slot 1.
  if (st.powerHandle == 0 && P > 0) {
    start(s, v.soundPK.get(P - 1));
  } else if (st.powerHandle > P) {
    start(s, v.soundPA.get(P));
  } else if (st.powerHandle < P) {
    start(s, v.soundPR.get(P - 1));
  }
}

}  // namespace

void typeChar(SessionData& s, char key) {
  auto& st = s.st;
  const auto& v = st.veh;
  // Any character except 13 counts as driver activity for the vigilance device, unless it has
  // already tripped.
  if (st.ebDeviceEmergency == 0 && key != 13) {
    st.ebDeviceTicks = 0;
    s.st.sound.stop(vehicleChannel(st, v.soundEBring));
    st.display.setLamp(PanelLamp::EB, false);
  }
  if (st.swapKeys28) {
    if (key == '2') {
      key = '8';
    } else if (key == '8') {
      key = '2';
    }
  }
  // The reverser only moves at 1 km/h or less in either direction.
  const bool standing = std::fabs(st.speedKmh) <= 1;
  const bool oneHandle = v.handleType == HandleType::OneHandle;
  const bool twoHandles = v.handleType == HandleType::TwoHandles;
  switch (key) {
    case 'f':
      if (standing) setReverser(s.cab(), 1);
      break;
    case 'b':
      if (standing) setReverser(s.cab(), -1);
      break;
    case 'n':
      if (standing) setReverser(s.cab(), 0);
      break;
    case 'z':
      if (oneHandle) powerStep(s.cab());
      if (twoHandles) powerUp(s.cab());
      break;
    case 'a':
      if (oneHandle) brakeStep(s.cab());
      if (twoHandles) powerDown(s.cab());
      break;
    case 'q':
      if (oneHandle) emergencyBrake(s.cab(), true);
      break;
    case ',':
      if (twoHandles) brakeRelease(s.cab());
      break;
    case '.':
      if (twoHandles) brakeApply(s.cab());
      break;
    case '/':
      if (twoHandles) emergencyBrake(s.cab(), false);
      break;
    case '8':
      powerStep(s.cab());
      break;
    case '2':
      // The power side steps down only while the brake is released; the step to power off
      // still happens.
      if (st.brakeHandle == 0 || st.powerHandle <= 1) {
        brakeStep(s.cab());
      } else {
        const int power = st.powerHandle;
        brakeStep(s.cab());
        // E.g. with the brake applied and power 3, a brake step that leaves power 2 is undone back
        // to 3; a drop to 0 is kept.
        if (st.powerHandle != power && st.powerHandle != 0) st.powerHandle = power;
      }
      break;
    case '5':
      neutralAll(s.cab());
      break;
    case '0':
      emergencyBrake(s.cab(), true);
      break;
    default:
      break;
  }
  // Refreshed after every character, including ones that changed nothing here.
  showHandlePositions(s.cab());
  switch (key) {
    case '3':
      // With a multi-part horn the key only sets the held flag, and pollHeldKeys plays the
      // sequence.
      if (v.horn4Parts.get(0) == 0) {
        start(s, v.soundHorn);
      } else {
        st.horn4Held = 1;
      }
      break;
    case '6':
      if (v.soundHorn2 == 0) {
        start(s, v.soundHorn);
      } else {
        st.horn2Held = 1;
      }
      break;
    case '9': {
      int ch = vehicleChannel(st, v.soundHorn3);
      // Horn 3 toggles: it loops when idle and stops when sounding.
      if (s.st.sound.status(ch) == 0) {
        s.st.sound.loopPlay(ch);
      } else {
        s.st.sound.stop(ch);
      }
      break;
    }
    case 'd':
    case '7':
      if (st.route.oneMan >= 1) operateDoors(s.cab());
      break;
    case 'r':
      atsReset(s.cab());
      break;
    case ' ':
      // An unconfirmed warning bell returns here, so mode text, handle sounds and the stored
      // previous handles are not updated for this key.
      if (v.atsType == AtsType::WarningBell && !atsConfirm(s.cab())) return;
      break;
    case 'c':
    case '1':
      if (st.route.oneMan == 1) announcementKey(s);
      break;
    case '-':
      if (st.route.oneMan == 1 && st.manualAnnounceIndex > 0) {
        s.st.sound.stop(routeChannel(st, announceSound(st, st.manualAnnounceIndex - 1)));
        st.manualAnnounceIndex -= 1;
      }
      break;
    case 't':
      requestConstSpeed(s.cab());
      break;
    case 'w':
    case 's':
    case 'x':
      if (v.engineType == EngineType::DieselRailcar && v.gearType == GearType::Manual) {
        // w puts the gear lever at 2, s at 0, x at 1.
        st.gearLever = key == 'w' ? 2 : key == 's' ? 0 : 1;
        showHandlePositions(s.cab());
      } else if (v.engineType == EngineType::ElectricCar && v.suppressCount() > 0) {
        if (key == 's') suppressDown(s.cab());
        if (key == 'x') suppressUp(s.cab());
      }
      break;
    default:
      break;
  }
  updateModeText(st);
  // Must run before the two stores below, since it compares the new handles with the previous
  // ones.
  handleSounds(s);
  st.powerHandlePrev = st.powerHandle;
  st.brakeHandlePrev = st.brakeHandle;
}

void handleKeyDown(SessionData& s, Key key, bool shift) {
  auto& st = s.st;
  const auto& v = st.veh;
  switch (key) {
    case Key::Backspace:
      // The mark from which the remaining-distance bar counts the train length down.
      if (st.remainingCm > 20000) st.stopMarkCm = st.remainingCm;
      break;
    case Key::ScrollLock:
      st.swapKeys28 = !st.swapKeys28;
      break;
    case Key::Escape: {
      st.signalSuppress = !st.signalSuppress;
      st.display.setLamp(PanelLamp::Suppress, st.signalSuppress != 0);
      s.st.sound.stop(vehicleChannel(st, v.signalSuppressSounds.get(0)));
      s.st.sound.stop(vehicleChannel(st, v.signalSuppressSounds.get(1)));
      start(s, v.signalSuppressSounds.get(st.signalSuppress ? 0 : 1));
      break;
    }
    case Key::Up:
      // Shift+Up and Shift+Down move the view in steps of 50 within -150 ... 0.
      if (shift) s.viewTop = std::max(s.viewTop - 50, -150);
      break;
    case Key::Down:
      if (shift) s.viewTop = std::min(s.viewTop + 50, 0);
      break;
    case Key::Enter:
      driverCallout(s.cab());
      break;
    case Key::F1:
      st.autoRun = shift ? 1 : 0;
      break;
    case Key::F11:
      // Shifted F11 and F12 change speed by 10 km/h, only above 10 and below 1000.
      if (shift && st.speedKmh > 10) st.speedKmh -= 10;
      break;
    case Key::F12:
      if (shift && st.speedKmh < 1000) st.speedKmh += 10;
      break;
    case Key::F10:
    case Key::F9:
      // Shifted F9/F10 move the clock 900 ticks, F7/F8 900 ticks and 1000 frames, F5/F6 90 ticks
      // and 100 frames.
      if (shift) shiftSaturated(st.clockTicks, key == Key::F10 ? 900 : -900);
      break;
    case Key::F8:
    case Key::F7:
      if (shift) {
        shiftSaturated(st.clockTicks, key == Key::F8 ? 900 : -900);
        jumpVideo(s, int64_t{st.videoFrame} + (key == Key::F8 ? 1000 : -1000));
      }
      break;
    case Key::F6:
    case Key::F5:
      if (shift) {
        shiftSaturated(st.clockTicks, key == Key::F6 ? 90 : -90);
        jumpVideo(s, int64_t{st.videoFrame} + (key == Key::F6 ? 100 : -100));
      }
      break;
    case Key::F2:
      st.engineSwitch = shift ? 2 : 1;
      break;
    case Key::F3:
      if (shift) {
        const auto& sig = st.route.signals;
        for (int i = 0; i + 1 < sig.count(); ++i) {
          // Finds the signal interval holding the current frame, clears the shown signals and
          // jumps to 10 frames before the next signal appears; the value display toggles on F3
          // with or without shift.
          if (sig[i].showFrom <= st.videoFrame && st.videoFrame < sig[i + 1].showFrom) {
            st.signalShown.clear();
            st.signalImagePrev = st.signalCalloutNow = 999;
            jumpVideo(s, int64_t{sig[i + 1].showFrom} - 10);
            break;
          }
        }
      }
      if (s.toggleValueDisplay) s.toggleValueDisplay();
      break;
    case Key::F4:
      st.notchingCurrentBoost = 50;
      break;
    case Key::PageUp:
    case Key::PageDown:
      // The door side can only be chosen while doorsNotClosed is 0.
      if (st.doorsNotClosed == 0) {
        const int side = key == Key::PageUp ? 0 : 1;
        st.doorSideSelect = side;
        if (st.route.oneMan2 == 1) st.text(kDoorSideText) = st.settings.textDoors[side];
        st.display.setOther(2, side == 1);
      }
      break;
    default:
      break;
  }
}

// F2 and F4 act only while held, so their values drop back to 0 on release.
void handleKeyUp(SessionData& s, Key key, bool) {
  if (key == Key::F2) s.st.engineSwitch = 0;
  if (key == Key::F4) s.st.notchingCurrentBoost = 0;
}

void WheelD(SessionData& s) {
  s.postChar('8');
}

void WheelU(SessionData& s) {
  // E.g. with 9 brake notches, a brake at -8 makes the next wheel step '0' (emergency); elsewhere
  // it is a brake step.
  s.postChar(s.st.brakeHandle == -s.st.veh.brakeNotchCount + 1 ? '0' : '2');
}

namespace {

// The horn sequence: a while held, then b and c alternating; d after release.
void hornSequence(SessionData& s, bool held, int a, int b, int c, int d, int gap) {
  auto& st = s.st;
  auto playing = [&](int sound) { return !idle(s, sound); };
  // gap is counted in clock ticks since the last part started.
  const bool gapElapsed = st.clockTicks - st.hornPartTicks > gap;
  if (held) {
    // Each branch restarts hornPartTicks, so b and c alternate once per gap while held.
    if (!playing(a) && !playing(b) && !playing(c)) {
      st.hornPartTicks = st.clockTicks;
      start(s, a);
    } else if (playing(a) && !playing(b) && gapElapsed) {
      st.hornPartTicks = st.clockTicks;
      start(s, b);
    } else if (playing(b) && !playing(c) && gapElapsed) {
      st.hornPartTicks = st.clockTicks;
      start(s, c);
    } else if (playing(c) && !playing(b) && gapElapsed) {
      st.hornPartTicks = st.clockTicks;
      start(s, b);
    }
  } else {
    for (int part : {a, b, c}) {
      // After release, d starts once the gap has passed, while a part is still sounding and d is
      // idle.
      if (playing(part) && !playing(d) && gapElapsed) start(s, d);
    }
  }
}

}  // namespace

void pollHeldKeys(SessionData& s) {
  auto& st = s.st;
  const auto& v = st.veh;
  const HeldKeys& k = s.heldKeys;
  // The horn flags are recomputed from the held keys on every poll, replacing what typeChar set.
  st.horn4Held = k.held(Key::Digit3) || k.held(Key::Numpad3);
  st.horn2Held = k.held(Key::Digit6) || k.held(Key::Numpad6);

  if (v.horn4Parts.get(0) != 0) {
    hornSequence(s, st.horn4Held || st.hornButtonHeld, v.horn4Parts.get(0), v.horn4Parts.get(1),
                 v.horn4Parts.get(2), v.horn4Parts.get(3), v.horn4Limit);
  }
  if (v.soundHorn2 != 0) {
    hornSequence(s, st.horn2Held, v.soundHorn2, v.horn2Parts.get(0), v.horn2Parts.get(1),
                 v.horn2Parts.get(2), v.horn2Limit);
  }

  auto drawAir = [&](double factor) {
    // E.g. factor 4: the dip goes 0, -2, -4, -6 and then stays, while main reservoir pressure
    // falls 0.4 per poll above 1. Pressure plus dip never goes below 0.
    if (st.hornNeedleDip >= -factor) st.hornNeedleDip -= factor / 2;
    if (st.mrPressure > 1) st.mrPressure -= factor / 10;
    if (st.mrPressure + st.hornNeedleDip < 0) st.hornNeedleDip = -st.mrPressure.toReal();
  };
  if (st.horn4Held || st.hornButtonHeld) {
    drawAir(v.horn4Factor);
  } else if (st.horn2Held) {
    drawAir(v.horn2Factor);
  } else {
    // Without a horn the needle returns towards 0 by a step that shrinks by horn4Factor / 5 per
    // poll. When the step goes negative the dip snaps to 0 and the step to 1, and at 0 the step
    // resets to horn4Factor.
    if (st.hornNeedleDip < 0) {
      st.hornNeedleDip += st.hornDipStep;
    } else if (st.hornNeedleDip > 0) {
      st.hornNeedleDip -= st.hornDipStep;
    } else {
      st.hornDipStep = v.horn4Factor;
    }
    if (st.hornNeedleDip.raw() != 0) {
      st.hornDipStep -= v.horn4Factor / 5.0;
      if (st.hornDipStep < 0) {
        st.hornNeedleDip = 0;
        st.hornDipStep = 1;
      }
    }
  }

  const bool fourth = k.held(Key::Digit4) || k.held(Key::Numpad4);
  if (v.key4Text == "H") {
    st.key4Held = fourth;
    const int hasten = v.soundHasten.get(0);
    // Hasten loops while key 4 is held with doorsNotClosed at 1; on release the loop stops and the
    // second hasten sound plays once.
    if (st.key4Held && st.doorsNotClosed == 1) {
      if (idle(s, hasten)) s.st.sound.loopPlay(vehicleChannel(st, hasten));
    } else if (!st.key4Held && !idle(s, hasten)) {
      s.st.sound.stop(vehicleChannel(st, hasten));
      start(s, v.soundHasten.get(1));
    }
  } else if (v.key4Text == "B") {
    if (fourth) {
      // Only on the first poll of a press, and only on routes with oneMan 0, does each
      // announcement still sounding queue its call-out clip. That clip is queued at most once.
      if (st.buzzerHeld == 0 && st.route.oneMan == 0) {
        for (auto& row : st.route.announcements) {
          if (row.played && !row.calloutQueued && row.calloutClip != 0 &&
              s.st.sound.status(routeChannel(st, row.sound)) != 0) {
            s.callouts().queueClip(row.calloutClip);
            row.calloutQueued = true;
          }
        }
      }
      st.buzzerHeld = 1;
    } else {
      st.buzzerHeld = 0;
    }
    const int ch = vehicleChannel(st, v.soundBuzzer);
    if (st.buzzerHeld) {
      // The buzzer loops for as long as key 4 is held.
      if (s.st.sound.status(ch) == 0) s.st.sound.loopPlay(ch);
    } else if (s.st.sound.status(ch) != 0) {
      s.st.sound.stop(ch);
    }
  }
}

}  // namespace rv
