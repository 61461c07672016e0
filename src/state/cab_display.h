// What the cab shows, as the rules decide it: the lamps of the panel, the notch strips, the
// needles, the signal heads and the signs beside the line, the stop lines and the bar of the
// remaining distance. The rules write it; the view presenter (view/cab_presenter) turns it into
// the sprites of the cab view before every picture is composed. Nothing here knows of sprites or
// pictures: an element the vehicle or the route does not have is simply not shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rv {

// The lamps of the cab panel, one per vehicle-file section.
enum class PanelLamp : uint8_t {
  Door,   // [Lamp_Door]: the doors are closed
  Power,  // [Lamp_Power]
  EB,     // [Lamp_EB]: the vigilance device
  Gen,    // [Lamp_Gen]
  Air,    // [Lamp_Air]
  Fin,    // [Lamp_fin]: the resistor steps are not through
  Ele,    // [Lamp_Ele]
  Ats1,   // [Lamp_Ats1]: protection on
  Ats2,   // [Lamp_Ats2]: the bell rings, or a protection brake is in force
  Ats3,   // [Lamp_Ats3]: confirmed
  Tasc1,  // [Lamp_TASC1] ... 3
  Tasc2,
  Tasc3,
  Atsp1,  // [Lamp_ATSP1]: pattern approach
  Atsp2,  // [Lamp_ATSP2]: pattern brake
  G,      // [Lamp_G], [Lamp_YG], [Lamp_Y], [Lamp_YY], [Lamp_R]: cab signal lamps
  YG,
  Y,
  YY,
  R,
  Forward,   // [Lamp_Fwd]: the reverser
  Neutral,   // [Lamp_Neu]
  Back,      // [Lamp_Bck]
  Const,     // [Lamp_const]: constant speed
  Stop,      // [Lamp_stopalert]: the stop approach alarm
  Suppress,  // [Signal_Suppress]: the signal suppression switch
  Count
};
constexpr size_t kPanelLampCount = static_cast<size_t>(PanelLamp::Count);
constexpr int kOtherLampCount = 11;  // the "[Others]" rows

// A picture element with patterns (a notch strip, a digital display, a sign): the pattern it
// shows and whether it is shown. `patterns` is how many the picture has (0 when the element is
// missing), known once the panel is built.
struct ShownPattern {
  int pattern = 0;
  bool shown = true;
  int patterns = 0;
};

// A signal head or one of its plates: the pattern and where it stands in the view (before the
// route's signal offsets are added).
struct SignalPlate {
  int pattern = 0;
  double x = 0;
  double y = 0;
};

// A picture of one of the route's picture lists (animations, traffic lights), -1 for none.
struct ListPicture {
  int picture = -1;
  bool shown = false;
};

// A stop line across the view: how far down, and how thick (pixels).
struct StopLineShown {
  double y = -100;
  int height = 0;
  bool set = false;  // no rule has placed it yet (it keeps the size its picture gave it)
};

// The needles of the panel: angles in 1/1023 of a turn.
struct NeedleAngles {
  int speed = 0, brake = 0, er = 0, bp = 0, mr = 0, sap = 0, bc = 0, volt = 0, amps = 0;
};

struct CabDisplay {
  // Every lamp dark but the door pilot lamp: the doors are closed until the run opens them.
  std::array<bool, kPanelLampCount> lamps = [] {
    std::array<bool, kPanelLampCount> l{};
    l[static_cast<size_t>(PanelLamp::Door)] = true;
    return l;
  }();
  std::array<bool, kOtherLampCount> others{};
  bool lamp(PanelLamp l) const { return lamps[static_cast<size_t>(l)]; }
  void setLamp(PanelLamp l, bool lit) { lamps[static_cast<size_t>(l)] = lit; }
  bool other(int i) const { return i >= 0 && i < kOtherLampCount && others[i]; }
  void setOther(int i, bool lit) {
    if (i >= 0 && i < kOtherLampCount) others[i] = lit;
  }

  // Handles and gauges.
  ShownPattern notchP, notchB, notchP2, notchB2, gearLever, gear, digitalSpeed;
  NeedleAngles needles;
  // The linear ammeter's bars: braking current, powering current (both until the train first
  // brakes or powers).
  bool ammeterBrakeBar = true, ammeterPowerBar = true;

  // Signals: the head with its plates, and the cab indication.
  SignalPlate signalHead, signalSub, signalLeft, signalRight;
  ShownPattern cabSignal;
  ListPicture trafficLight, trafficRepeater;

  // Signs beside the line.
  ShownPattern slopePost, limitSign, otherSign;
  ShownPattern crossingLamp;     // the crossing lamp's pattern
  bool crossingWarning = false;  // its second, warning lamp
  ListPicture animation;
  ShownPattern stopBoard, monitor;

  // Over the view: the stop lines S, M and E, the bar of the remaining distance, the tunnel's
  // shade over the view.
  std::array<StopLineShown, 3> stopLines{};
  ShownPattern remainBar;
  double remainBarY = 0;
  bool tunnelShade = false;
};

}  // namespace rv
