#include "run/startup.h"

#include "data/settings.h"
#include "run/session.h"

namespace rv {

std::optional<LoadError> loadRunData(DrivingSession& s, const ScenarioChoice& c) {
  // Every run starts from a freshly initialised state: nothing of an earlier run leaks in.
  s.st = DrivingState{};
  s.scene.clear();
  auto& st = s.st;
  st.programFolder = c.programFolder;
  st.vehicleFileName = c.vehicleFileName;
  st.vehicleFolder = c.vehicleFolder;
  st.routeFileName = c.routeFileName;
  st.startStationIndex = c.startStationIndex;
  st.endStationIndex = c.endStationIndex;

  loadOptions(s.store(), st.options);
  for (int label = 0; label < 16; ++label) {
    if (label != 5) s.ui().setLabelVisible(label, st.options.optMoji == 1);
  }
  loadControllerMap(s.store(), st.controllerMap);

  s.ui().setStatusText("設定ファイルを読み込んでいます");
  if (auto e = loadKeyMap(st.programFolder + "mascon.dat", st.keyMap)) return e;
  if (auto e = loadSettings(st.programFolder + "railvane.dat", st.settings)) return e;
  const auto& set = st.settings;
  if (!set.menuStart.empty()) s.ui().setMenuCaption(MenuItem::Start, set.menuStart);
  if (!set.menuMove.empty()) s.ui().setMenuCaption(MenuItem::Move, set.menuMove);
  if (!set.menuDisplay.empty()) s.ui().setMenuCaption(MenuItem::Display, set.menuDisplay);
  if (!set.menuControl.empty()) s.ui().setMenuCaption(MenuItem::Control, set.menuControl);
  if (!set.menuSave.empty()) s.ui().setMenuCaption(MenuItem::Save, set.menuSave);
  return std::nullopt;
}

}  // namespace rv
