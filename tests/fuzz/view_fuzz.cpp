// The cab view opened with arbitrary settings: the input is the settings file "railvane.dat" (its
// [Disp] section gives the frame rate, the video length factor and the view's width and height).
// A run of the fixture scenario is created with it on Qt's pictures, given a view of the size the
// settings ask for (as the driving window and the headless runner's snapshots make it) and a
// video of small numbered frames, and driven for a few simulated seconds with every idle pass
// composed and presented.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "fuzz_run.h"
#include "platform/qt/qt_picture_loader.h"
#include "platform/text_file.h"
#include "view/qt_cab_view.h"

namespace {

// A route video of 900 frames of 32 x 18 pixels whose colour is their number.
class SmallFrames : public rv::VideoSource {
 public:
  rv::VideoOpenResult open(const std::string&) override {
    open_ = true;
    return rv::VideoOpenResult::Ok;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  int length() const override { return open_ ? 900 : 0; }
  bool decodeFrame(int n, rv::FrameBuffer& out) override {
    if (!open_ || n < 0 || n >= length()) return false;
    out.width = 32;
    out.height = 18;
    out.stride = 32 * 4;
    out.pixels.assign(static_cast<size_t>(out.stride) * out.height, static_cast<uint8_t>(n));
    out.version = rv::newFrameVersion();
    return true;
  }

 private:
  bool open_ = false;
};

// Power after the doors close, a jump of the video, brakes.
constexpr const char* kDrive =
    "100 neutral\n"
    "200 notch 4 0\n"
    "1000 key Shift+F6\n"
    "1050 keyup F6\n"
    "2500 notch 0 3\n";
constexpr double kSeconds = 3;

const std::vector<rv::ScriptEvent>& driveScript() {
  static const std::vector<rv::ScriptEvent> script = [] {
    std::vector<rv::ScriptEvent> events;
    std::string error;
    if (!rv::parseScript(kDrive, events, error)) __builtin_trap();
    return events;
  }();
  return script;
}

void ensureApplication() {
  static QGuiApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_view";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ensureApplication();
  const std::string& pack = rv::fuzz::fixturePack();
  static const std::string fixtureSettings =
      rv::readFileBytes(RV_FIXTURES_DIR "/scenario/railvane.dat").value_or("");
  rv::fuzz::writeFile(pack + "railvane.dat",
                      std::string_view(reinterpret_cast<const char*>(data), size));

  rv::RecordingUi ui;
  rv::MemoryMixer mixer;
  rv::MemoryStore store;
  rv::QtPictureLoader pictures;
  SmallFrames video;
  rv::DefaultRandom random{1};
  rv::DrivingSession session{rv::Ports{ui, mixer, store, pictures, video, random}};
  mixer.acceptAllFiles = false;
  mixer.setClock([&session] { return session.st.lastStepMs; });
  rv::ScenarioChoice c;
  c.programFolder = pack;
  c.vehicleFolder = pack;
  c.vehicleFileName = "train_fixture.dat";
  c.routeFileName = "line_fixture.dat";
  const auto refused = rv::startRun(session, c);
  rv::fuzz::writeFile(pack + "railvane.dat", fixtureSettings);
  if (refused) {
    if (rv::fuzz::FuzzRun::verbose())
      std::fprintf(stderr, "not created: %s\n", refused->detail.c_str());
    return 0;
  }

  const auto& set = session.st.settings;
  rv::QtCabView view(pictures, set.videoWidth, set.videoHeight);
  view.sleeps = false;
  view.showClock(session.st.sprites.clock, &session.st.clockHands);
  session.setCabView(&view);
  session.togglePause();
  rv::RunOptions o;
  o.frameMs = 50;
  o.seconds = kSeconds;
  const rv::RunResult r = rv::runSimulated(session, driveScript(), o);
  session.setCabView(nullptr);
  if (rv::fuzz::FuzzRun::verbose()) {
    std::fprintf(stderr, "view %dx%d, %ld passes, frame %d of %d decodable, picture %dx%d\n",
                 set.videoWidth, set.videoHeight, r.passes, session.st.videoFrame,
                 session.st.videoFrameCount, view.presented().width(), view.presented().height());
  }
  // A view that exists presents a picture of its own size.
  if (!view.presented().isNull() && view.presented().size() != view.composedSize()) {
    __builtin_trap();
  }
  return 0;
}
