// Tests of the generated cab panels, read back the way the program builds them: every picture a
// vehicle file places lies on the desk, clear of every other picture and of everything painted
// into the panel picture, unless the overlap is one of those listed below; the tunnel overlay
// hides none of them. The analog clock's hands turn over a light face painted for them.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "artwork.h"
#include "data_files.h"
#include "pack.h"
#include "view/cab_panel.h"

namespace demo {
namespace {

struct Area {
  std::string what;
  QRect rect;
};

// Overlaps that are part of the design: a needle over its dial (and two needles sharing one
// dial), an indicator over the frame painted for it, the clock's picture over its face. A lamp
// over the dark cell painted for it ("X" over "cell X") is intended too.
const std::set<std::pair<std::string, std::string>> kIntended = {
    {"[Needle_Speed]", "speed dial"},
    {"[Needle_BC]", "pressure dial"},
    {"[Needle_MR]", "pressure dial"},
    {"[Needle_BC]", "[Needle_MR]"},
    {"[Needle_I]", "third dial"},
    {"[Needle_ER]", "third dial"},
    {"[Needle_BP]", "third dial"},
    {"[Needle_BP]", "[Needle_ER]"},
    {"[Lamp_signal]", "cab signal window"},
    {"[NotchImageB]", "notch strip frame"},
    {"[NotchImageP]", "notch strip frame"},
    {"[NotchImageB2]", "notch strip frame"},
    {"[NotchImageP2]", "notch strip frame"},
    {"[GearImageList]", "gear strip frame"},
    {"[Clock]", "clock face"},
};

bool intended(const std::string& a, const std::string& b) {
  if (b == "cell " + a || a == "cell " + b) return true;
  return kIntended.count(std::minmax(a, b)) > 0;
}

// Sections that place one picture by name, Left and Top (the sprite takes the picture's size).
const char* const kLampSections[] = {
    "[Lamp_Door]",       "[Lamp_Power]",   "[Lamp_EB]",      "[Lamp_Gen]",   "[Lamp_Air]",
    "[Lamp_Fin]",        "[Lamp_Ele]",     "[Lamp_Ats1]",    "[Lamp_Ats2]",  "[Lamp_Ats3]",
    "[Lamp_TASC1]",      "[Lamp_TASC2]",   "[Lamp_TASC3]",   "[Lamp_ATSP1]", "[Lamp_ATSP2]",
    "[Lamp_G]",          "[Lamp_YG]",      "[Lamp_Y]",       "[Lamp_YY]",    "[Lamp_R]",
    "[Lamp_Fwd]",        "[Lamp_Neut]",    "[Lamp_Back]",    "[Lamp_Const]", "[Lamp_Stop]",
    "[Signal_Suppress]", "[Needle_Brake]", "[Needle_Speed]", "[Needle_BC]",  "[Needle_SAP]",
    "[Needle_ER]",       "[Needle_BP]",    "[Needle_MR]",    "[Needle_V]",   "[Needle_I]"};
// Sections that place one pattern of a picture: x, y, pattern width and height, name.
const char* const kImageBlocks[] = {"[Lamp_signal]",    "[NotchImageP]",  "[NotchImageB]",
                                    "[NotchImageP2]",   "[NotchImageB2]", "[GearImageList]",
                                    "[GearImageList2]", "[Digi_Speed]"};

// Index of the line after a section header, or -1.
int body(const std::vector<std::string>& lines, const std::string& header) {
  const auto it = std::find(lines.begin(), lines.end(), header);
  return it == lines.end() ? -1 : static_cast<int>(it - lines.begin()) + 1;
}

// The "[Clock]" values: the clock's centre and its minute hand's length.
struct ClockPlace {
  int x = 0, y = 0, r = 0;
  bool shown() const { return x > 0 && y > 0; }
};
ClockPlace clockPlace(const std::vector<std::string>& lines) {
  const int at = body(lines, "[Clock]");
  if (at < 0 || at + 2 >= static_cast<int>(lines.size())) return {};
  return {std::stoi(lines[at]), std::stoi(lines[at + 1]), std::stoi(lines[at + 2])};
}

class GeneratedPanels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::filesystem::path folder(const VehicleFile& v) const {
    return std::filesystem::path(dir_.path().toStdString()) / v.folder;
  }
  QImage picture(const VehicleFile& v, const std::string& name) const {
    return QImage(QString::fromStdString((folder(v) / toSlashes(name)).string()));
  }

  // Writes the vehicle's pictures and reads back every sprite its vehicle file places.
  std::vector<Area> placedPictures(const VehicleFile& v, const std::vector<std::string>& lines) {
    writeVehicleArt(Pack(dir_.path().toStdString()), v.folder, v.art);
    std::vector<Area> out;
    auto place = [&](const std::string& what, const std::string& name, int x, int y) {
      const QImage img = picture(v, name);
      EXPECT_FALSE(img.isNull()) << what << ": " << name;
      out.push_back({what, QRect(x, y, img.width(), img.height())});
    };
    for (const char* header : kLampSections) {
      const int at = body(lines, header);
      if (at < 0 || lines[at].empty()) continue;
      place(header, lines[at], std::stoi(lines[at + 1]), std::stoi(lines[at + 2]));
    }
    for (const char* header : kImageBlocks) {
      const int at = body(lines, header);
      if (at < 0 || lines[at + 4].empty()) continue;
      out.push_back({header, QRect(std::stoi(lines[at]), std::stoi(lines[at + 1]),
                                   std::stoi(lines[at + 2]), std::stoi(lines[at + 3]))});
    }
    for (int at = body(lines, "[Others]"), row = 0; at >= 0 && lines[at] != "#"; at += 3, ++row) {
      place("[Others] " + std::to_string(row), lines[at], std::stoi(lines[at + 1]),
            std::stoi(lines[at + 2]));
    }
    // The program's clock picture is centred on the "[Clock]" point.
    if (const ClockPlace c = clockPlace(lines); c.shown()) {
      const int half = rv::kClockFaceSize / 2;
      out.push_back(
          {"[Clock]", QRect(c.x - half, c.y - half, rv::kClockFaceSize, rv::kClockFaceSize)});
    }
    for (const char* linear :
         {"[Needle_BC_L]", "[Needle_Ip_L]", "[Needle_Ib_L]", "[Needle_MR_L]"}) {
      EXPECT_LT(body(lines, linear), 0) << linear << " moves; this test does not place it";
    }
    return out;
  }

  QTemporaryDir dir_;
};

TEST_F(GeneratedPanels, NoPicturesOverlapButTheIntendedOnes) {
  for (const VehicleFile& v : vehicleFiles()) {
    SCOPED_TRACE(v.file);
    const std::vector<std::string> lines = vehicleLines(v);
    std::vector<Area> areas = placedPictures(v, lines);
    std::vector<PanelArea> painted;
    panelPicture(v.art, &painted);
    for (const PanelArea& p : painted) areas.push_back({p.what, p.rect});
    EXPECT_GT(areas.size(), 40u);
    for (size_t i = 0; i < areas.size(); ++i) {
      for (size_t j = i + 1; j < areas.size(); ++j) {
        const Area& a = areas[i];
        const Area& b = areas[j];
        if (!a.rect.intersects(b.rect) || intended(a.what, b.what)) continue;
        const QRect both = a.rect.intersected(b.rect);
        ADD_FAILURE() << a.what << " and " << b.what << " overlap in " << both.width() << " × "
                      << both.height() << " px at (" << both.x() << ", " << both.y() << ")";
      }
    }
  }
}

TEST_F(GeneratedPanels, PicturesLieOnTheDeskAndTheTunnelOverlayHidesNone) {
  for (const VehicleFile& v : vehicleFiles()) {
    SCOPED_TRACE(v.file);
    const std::vector<std::string> lines = vehicleLines(v);
    std::vector<Area> areas = placedPictures(v, lines);
    std::vector<PanelArea> painted;
    panelPicture(v.art, &painted);
    for (const PanelArea& p : painted) areas.push_back({p.what, p.rect});
    ASSERT_GE(body(lines, "[Panel]"), 0);
    ASSERT_GE(body(lines, "[Panel2]"), 0);
    const QImage panel =
        picture(v, lines[body(lines, "[Panel]")]).convertToFormat(QImage::Format_RGB32);
    const QImage overlay =
        picture(v, lines[body(lines, "[Panel2]")]).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(panel.isNull());
    ASSERT_FALSE(overlay.isNull());
    // The panel's see-through colour is the one of its bottom-left pixel.
    const QRgb see = panel.pixel(0, panel.height() - 1);
    const QRgb overlaySee = overlay.pixel(0, overlay.height() - 1);
    for (const Area& a : areas) {
      if (!panel.rect().contains(a.rect)) {
        ADD_FAILURE() << a.what << " lies partly outside the view";
        continue;
      }
      int windscreen = 0, covered = 0;
      for (int y = a.rect.top(); y <= a.rect.bottom(); ++y) {
        for (int x = a.rect.left(); x <= a.rect.right(); ++x) {
          windscreen += panel.pixel(x, y) == see;
          covered += overlay.pixel(x, y) != overlaySee;
        }
      }
      EXPECT_EQ(windscreen, 0) << a.what << " hangs over the windscreen";
      EXPECT_EQ(covered, 0) << a.what << " is covered by the tunnel overlay";
    }
  }
}

// Every vehicle shows the clock. Its hands are black lines from the centre, the minute hand r
// long: all the ground they sweep must be the painted face, light enough for black to read on.
TEST_F(GeneratedPanels, ClockHandsSweepALightFace) {
  for (const VehicleFile& v : vehicleFiles()) {
    SCOPED_TRACE(v.file);
    const std::vector<std::string> lines = vehicleLines(v);
    const ClockPlace c = clockPlace(lines);
    ASSERT_TRUE(c.shown()) << "no analog clock";
    ASSERT_GE(c.r, 15) << "hands too short to read";
    // Both hands end inside the clock's picture.
    ASSERT_LT(c.r, rv::kClockFaceSize / 2);
    writeVehicleArt(Pack(dir_.path().toStdString()), v.folder, v.art);
    const QImage panel =
        picture(v, lines[body(lines, "[Panel]")]).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(panel.isNull());
    int dark = 0, swept = 0;
    for (int dy = -c.r - 1; dy <= c.r + 1; ++dy) {
      for (int dx = -c.r - 1; dx <= c.r + 1; ++dx) {
        const double d = std::hypot(dx, dy);
        // The pivot in the middle is covered by every hand anyway.
        if (d < 2.5 || d > c.r + 0.5) continue;
        ++swept;
        const QPoint at(c.x + dx, c.y + dy);
        if (!panel.rect().contains(at) || qGray(panel.pixel(at)) < 200) {
          if (++dark <= 5)
            ADD_FAILURE() << "not light under the hands at " << at.x() << ", " << at.y();
        }
      }
    }
    EXPECT_EQ(dark, 0) << "of " << swept << " pixels under the hands";
    // Beyond the hands' reach the face has its hour ticks: something dark on each of the twelve
    // directions.
    for (int k = 0; k < 12; ++k) {
      const double a = k * M_PI / 6;
      int darkest = 255;
      for (int d = c.r + 1; d <= c.r + 4; ++d) {
        const QPoint at(c.x + static_cast<int>(std::lround(d * std::sin(a))),
                        c.y - static_cast<int>(std::lround(d * std::cos(a))));
        if (panel.rect().contains(at)) darkest = std::min(darkest, qGray(panel.pixel(at)));
      }
      EXPECT_LT(darkest, 128) << "no tick at " << (k == 0 ? 12 : k) << " o'clock";
    }
  }
}

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  // Lamp labels and dial figures are drawn with fonts, which need the application object.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
