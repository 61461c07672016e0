#include "run/form_create.h"

#include "run/environment.h"
#include "run/session.h"
#include "run/video_frames.h"
#include "sound/loading.h"

namespace rv {

std::optional<LoadError> FormCreate(DrivingSession& s, const ScenarioChoice& choice) {
  if (auto e = loadRunData(s, choice)) return e;
  openRouteVideo(s);
  if (auto e = loadSounds(s)) return e;
  s.ui().setStatusText("環境をセットアップしています");
  if (auto e = setUpEnvironment(s)) return e;
  s.mixer().setPrimaryFormat(22050, 8, 1);
  // The first picture is always decoded, also for a run that starts at frame 0 (the start
  // toggle's "one less" would otherwise match frame 0 and leave the view black until the train
  // moves).
  s.st.decodedFrame = -1;
  return std::nullopt;
}

}  // namespace rv
