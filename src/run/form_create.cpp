#include "run/form_create.h"

#include "platform/text_file.h"
#include "run/environment.h"
#include "run/saved_states.h"
#include "run/session.h"
#include "view/sound_loading.h"
#include "view/video_frames.h"

namespace rv {
namespace {

// The route's timetable picture ("[Staf]" line 1, shown by the driving window at the settings'
// left edge, top 0) and side display picture (line 3). An empty line means no picture; a named
// file that cannot be loaded ends the start with "<file>が見つかりません".
std::optional<LoadError> loadStaffPictures(DrivingSession& s) {
  const auto& st = s.st;
  const std::string routeFile = st.programFolder + st.routeFileName;
  auto load = [&](const std::string& name, const char* image) -> std::optional<LoadError> {
    if (name.empty()) return std::nullopt;
    if (s.scene.addImage(s.pictures(), image, st.programFolder + name, 0, 0, false) < 0) {
      return LoadError{{boundedText(name) + "が見つかりません"},
                       routeFile,
                       0,
                       name,
                       "cannot load \"" + st.programFolder + name + "\""};
    }
    return std::nullopt;
  };
  if (auto e = load(st.route.staffImage, "img_staff")) return e;
  return load(st.route.subDisplayImage, "img_sub_disp");
}

}  // namespace

std::optional<LoadError> startRun(DrivingSession& s, const ScenarioChoice& choice) {
  s.st.visualEffectsOff = 0;
  if (auto e = loadRunData(s, choice)) return e;
  if (auto e = loadStaffPictures(s)) return e;
  openRouteVideo(s.playback());
  // The start frame is decoded (by a source with a decoder thread) while the sounds load.
  expectJumps(s);
  if (auto e = loadSounds(s.st, s.mixer(), s.ui())) return e;
  // The emergency-brake lamp is dark when a run begins, whatever lit it before.
  s.st.display.setLamp(PanelLamp::EB, false);
  s.ui().setStatusText("環境をセットアップしています");
  if (auto e = setUpEnvironment(s)) return e;
  // The first picture is always decoded, also for a run that starts at frame 0 (the start
  // toggle's "one less" would otherwise match frame 0 and leave the view black until the train
  // moves).
  s.st.decodedFrame = -1;
  s.presentSounds();  // what setting up the environment asked for
  s.st.visualEffectsOff = s.st.options.optTunnel == 1;
  return std::nullopt;
}

}  // namespace rv
