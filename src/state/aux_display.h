// What the tick shows in the auxiliary windows, as plain values: the simplified control window's
// notch colours and the value display's labels and grids. The windows only draw these.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace rv {

// The notch column of the simplified control window: KN (neutral), KP1 ... KP5 (power) and
// KB1 ... KB8 (brake), each lit or white.
struct SimpleCabColours {
  bool neutralGreen = false;
  std::array<bool, 5> powerYellow{};
  std::array<bool, 8> brakeRed{};
  std::string status;  // the status bar
};

// One cell of the value display's sound grid: a mixer channel.
struct SoundCell {
  bool hasWave = false;
  bool playing = false;
  int volume = 0;  // hundredths of a decibel
};

struct ValueDisplay {
  // Caption and value text of every value label, in the window's order.
  std::vector<std::pair<std::string, std::string>> values;
  // Channels 0 ... 99: cell (column c, row r) is channel 10 r + c.
  std::array<SoundCell, 100> sounds{};
  // One column per signal of the route: its index and its aspect text.
  std::vector<std::string> signalIndex, signalAspect;
  // The bars: trailer and motor brake cylinder pressures (kPa), electric brake current (A).
  int barTrailer = 0, barMotor = 0, barElecBrake = 0;
  const std::string& value(const std::string& caption) const {
    static const std::string none;
    for (const auto& [c, v] : values) {
      if (c == caption) return v;
    }
    return none;
  }
};

}  // namespace rv
