// The demo line: where everything stands along the track (in metres), how fast the filming train
// ran, and the frame of the route video at which each object is seen. The renderer draws the
// video from this layout and the data files name its frames, so the two always agree.
#pragma once

#include <string>
#include <vector>

namespace demo {

constexpr int kFps = 30;
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 360;

// One row of the route speed profile: between two frames the filming train's speed changed
// linearly from fromSpeed to toSpeed (km/h).
struct SpeedRow {
  int fromFrame = 0;
  int toFrame = 0;
  double fromSpeed = 0;
  double toSpeed = 0;
};

struct StationSite {
  std::string name;  // as shown (kanji)
  std::string kana;  // reading, for the speech synthesiser
  std::string roman;
  double stopM = 0;  // stop position of the cab
  bool platformLeft = true;
};

enum class SignalRole { kStarting, kBlock, kHome };

struct SignalSite {
  double posM = 0;
  SignalRole role = SignalRole::kBlock;
  int station = -1;  // station whose departure releases a starting signal
};

struct Zone {
  double fromM = 0;
  double toM = 0;
  double value = 0;  // speed limit (km/h), gradient (per mille), ...
};

struct Line {
  std::vector<StationSite> stations;
  std::vector<SignalSite> signalSites;
  // Where the preceding train stands: in the last block, so that the signals before it show
  // stop, restricting and caution.
  double precedingTrainM = 0;
  std::vector<Zone> limits;  // value: km/h
  std::vector<Zone> slopes;  // value: per mille, contiguous from 0 to the end of the line
  std::vector<Zone> curves;  // value: curvature in 1/m, positive to the right
  std::vector<double> whistleSigns;
  std::vector<double> switches;  // points
  double crossingM = 0;
  double tunnelFromM = 0;
  double tunnelToM = 0;
  double endM = 0;

  std::vector<SpeedRow> rows;
  std::vector<double> frameM;  // camera position of every frame, metres
  int frameCount() const { return static_cast<int>(frameM.size()); }
  // The frame whose camera position is nearest to m.
  int frameAt(double m) const;
  // Speed of the filming train at a frame, km/h.
  double filmSpeedAt(int frame) const;
  // Curvature at a position (1/m).
  double curvatureAt(double m) const;
  bool inTunnel(double m) const { return m > tunnelFromM && m < tunnelToM; }
};

// Positions in centimetres of every frame from the speed profile, computed the way the
// simulator turns route frames into positions (row lengths rounded to whole centimetres, halves
// to even). Rows must follow each other without gaps and have toFrame > fromFrame.
std::vector<long long> framePositionsCm(const std::vector<SpeedRow>& rows, int fps);

// Builds the Lumen line: stations, signals, lineside objects, speed profile and frame positions.
Line buildLumenLine();

}  // namespace demo
