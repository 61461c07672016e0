#include "run/startup.h"

#include "data/route_reader.h"
#include "data/settings.h"
#include "data/vehicle_reader.h"
#include "run/session.h"
#include "view/cab_panel.h"
#include "view/cab_presenter.h"
#include "view/panel_images.h"
#include "view/route_scene.h"

namespace rv {

namespace {

// Adds what the picture loader knows about a picture that stopped the loading.
std::optional<LoadError> withPictureReason(DrivingSession& s, std::optional<LoadError> e) {
  if (!e) return e;
  const std::string reason = s.pictures().lastFailure();
  if (!reason.empty()) {
    e->messages.push_back(reason);
    e->detail += e->detail.empty() ? reason : "; " + reason;
  }
  return e;
}

std::optional<LoadError> loadFiles(DrivingSession& s, const ScenarioChoice& c);

}  // namespace

std::optional<LoadError> loadRunData(DrivingSession& s, const ScenarioChoice& c) {
  return withPictureReason(s, loadFiles(s, c));
}

namespace {

std::optional<LoadError> loadFiles(DrivingSession& s, const ScenarioChoice& c) {
  // Every run starts from a freshly initialised state: nothing of an earlier run leaks in.
  s.st = DrivingState{};
  s.scene.clear();
  s.pictures().clear();
  auto& st = s.st;
  static_cast<ScenarioChoice&>(st) = c;

  loadOptions(s.store(), st.options);
  for (Label label : kTextLabels) s.ui().setLabelVisible(label, st.options.optMoji == 1);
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

  // Each file's pictures are loaded right after the file is read. The pictures named before a
  // fault of the file are loaded first: one of them that is missing comes earlier in the file,
  // and is the fault reported.
  const std::string vehiclePath = st.vehicleFolder + st.vehicleFileName;
  VehicleSectionLines sections;
  auto vehicleError = loadVehicle(vehiclePath, VehicleLoadTarget{st.veh, &sections});
  if (auto e = buildPanelImages({st.veh, s.scene, s.pictures(), st.vehicleFolder, vehiclePath})) {
    return e;
  }
  if (vehicleError) return vehicleError;
  if (auto e = checkVehicleSections(sections, vehiclePath)) return e;
  st.loadWarnings = vehicleWarnings(st.veh, sections, vehiclePath);
  const std::string routePath = st.programFolder + st.routeFileName;
  auto routeError = loadRoute(routePath, RouteLoadTarget{st.route, s.random(), st.vehicleFileName});
  if (auto e = buildRouteScene({st.route, st.sprites, s.scene, s.pictures(), st.programFolder,
                                routePath, set.videoWidth, set.videoHeight})) {
    return e;
  }
  if (routeError) return routeError;
  if (auto e = checkRoute(st.route, routePath)) return e;
  if (auto e = checkStartStation(st.route, st.startStationIndex, routePath)) return e;
  if (auto e = checkEndStation(st.route, st.startStationIndex, st.endStationIndex, routePath)) {
    return e;
  }

  s.ui().setStatusText("運転台を描画しています");
  if (auto e = buildCabPanel(st, s.scene, s.pictures())) return e;
  // From here on the rules write what the cab shows; the view presenter draws it.
  readDisplayFromScene(st.display, st, s.scene);
  return std::nullopt;
}

}  // namespace

}  // namespace rv
