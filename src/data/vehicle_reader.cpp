/*
 * Fills a VehicleData from a vehicle file by offering every line to a fixed series of header
 * tests. run reads one line, resets the error label and passes it through the scalar, sound, list,
 * engine sound and panel handlers in that order. Each matching handler reads the section's further
 * lines from the same TextReader, so later tests in the same pass see the last line consumed, not
 * the header. Counts read earlier, such as the notch counts, decide how many rows later sections
 * read, so file order matters. ConversionError and VehicleStop leave run and are turned into a
 * LoadError by loadVehicle.
 */
#include "data/vehicle_reader.h"

#include <algorithm>

#include "data/text_reader.h"
#include "state/vehicle_data.h"

namespace rv {
namespace {

// Prefix of every reader error except consistency stops; the label of the part being read is
// appended to it.
constexpr const char* kVehicleError = "車両ファイルに誤りがあります";
// Label for the scalar and sound sections and for errors raised before any other label is set; run
// restores it before each line is tested.
constexpr const char* kBasicLabel = "- 列車の基本設定";

// Ends the reading with a message of its own (consistency checks).
struct VehicleStop {
  // Thrown by the Notch and Engine checks; loadVehicle reports this message alone, without
  // kVehicleError, the label or a detail.
  std::string message;
};

// The multi-pattern image sections and their headers, in the order their headers are tested.
struct ImageBlockSection {
  const char* header;
  PanelImageSection section;
};
// panelSections reads every entry but CabSignal in this order, and imageBlockError uses the table
// to map a section back to its header for the message.
constexpr ImageBlockSection kImageBlockSections[] = {
    {"[Lamp_signal]", PanelImageSection::CabSignal},
    {"[NotchImageP]", PanelImageSection::NotchP},
    {"[NotchImageB]", PanelImageSection::NotchB},
    {"[NotchImageP2]", PanelImageSection::NotchP2},
    {"[NotchImageB2]", PanelImageSection::NotchB2},
    {"[GearImageList]", PanelImageSection::Gear},
    {"[GearImageList2]", PanelImageSection::GearLever},
    {"[Digi_Speed]", PanelImageSection::DigitalSpeed},
};

class VehicleReader {
 public:
  // Holds references only, to the reader, the target and the target's vehicle, for the length of
  // one load.
  VehicleReader(TextReader& r, VehicleLoadTarget& t) : r_(r), t_(t), v_(t.veh) {}

  // Stops only at the end of the file or when a handler throws. A line that matches no header is
  // read and dropped, so unknown sections and stray data lines are skipped without error.
  void run() {
    while (!r_.eof()) {
      r_.readLine();
      r_.errorLabel = kBasicLabel;
      scalarSections();
      soundSections();
      listSections();
      engineSoundSections();
      panelSections();
    }
  }

 private:
  // Only the header's own length of the current line is compared, so text after the header on the
  // same line is ignored.
  bool is(const char* header) const { return r_.headerMatches(header); }
  // Like is(), and notes the header's line.
  bool section(const char* header, int VehicleSectionLines::*line) {
    if (!is(header)) return false;
    // Skipped when the target has no section record; checkVehicleSections then sees every header
    // line as 0.
    if (t_.sections) t_.sections->*line = r_.lineNumber();
    return true;
  }
  int nextInt() { return r_.nextInt(); }
  void label(const char* text) { r_.errorLabel = text; }

  void scalarSections() {
    if (is("[Handle]")) v_.handleType = static_cast<HandleType>(nextInt());
    if (is("[BrakeType]")) v_.brakeType = static_cast<BrakeType>(nextInt());
    if (is("[BrakeType2]")) v_.brakeType2 = static_cast<BrakeBlend>(nextInt());
    // A negative number of positions means none.
    if (section("[Brake]", &VehicleSectionLines::brake)) {
      v_.brakeNotchCount = std::max(nextInt(), 0);
    }
    if (section("[Power]", &VehicleSectionLines::power)) {
      v_.powerNotchCount = std::max(nextInt(), 0);
    }
    if (is("[NotchBack]")) v_.notchBackMin = nextInt();
    if (is("[Hold]")) v_.holdMode = nextInt();
    if (is("[Pull]")) v_.pullMode = static_cast<PullMode>(nextInt());
    if (is("[Const]")) {
      v_.constNotch = nextInt();
      v_.constMinSpeed = nextInt();
    }
    if (is("[Back]")) v_.backValue = nextInt();
    if (is("[InterLock]")) v_.interlockMode = static_cast<InterLock>(nextInt());
    if (is("[BrakeRate]")) {
      // If [BrakeRate] comes before [Brake] in the file, the count is still 0. Only the two
      // leading values are read, and the notch rows are left to the main loop, where they match no
      // header. With [Brake] 8 first, eight rows fill notchDecel slots 0 to 7.
      const int rows = v_.brakeNotchCount;  // the count at the moment the section is read
      v_.brakeRateMax = r_.nextFixed4();
      v_.shoeRefSpeed = r_.nextFixed4();
      for (int i = 0; i < rows; ++i) v_.notchDecel.set(i, r_.nextFixed4());
    }
    // Packs write the coefficient times 10 000 (typically 100 ... 200).
    if (is("[BrakeRate2]")) v_.shoeCoeff = r_.nextFixed4().toReal() / 10000.0;
    if (is("[PowerDelay]")) v_.powerDelayMs = nextInt();
    if (is("[BrakeDelay]")) v_.brakeDelayMs = nextInt();
    if (is("[EBrakeDelay]")) v_.elecBrakeDelayMs = nextInt();
    if (is("[PowerJerk]")) v_.powerJerk = nextInt();
    if (is("[SAPDelay]")) v_.sapDelayMs = nextInt();
    if (is("[BrakeUp]")) v_.brakeUpRate = nextInt();
    if (is("[BrakeDown]")) v_.brakeDownRate = nextInt();
    if (is("[SAPUp]")) v_.sapUpRate = nextInt();
    if (is("[SAPDown]")) v_.sapDownRate = nextInt();
    if (is("[AmMeter]")) {
      v_.ammeterMode = nextInt();
      v_.ammeterScale = nextInt();
    }
    if (is("[EBrakeUp]")) v_.elecBrakeUpRate = nextInt();
    if (is("[EBrakeDown]")) v_.elecBrakeDownRate = nextInt();
    if (is("[EBrakeCurr]")) {
      v_.elecBrakeMaxCurrent = nextInt();
      r_.readLine();
      // The second line is optional: ";" keeps elecBrakeForceFactor as it was, and any other text
      // is converted as a real.
      if (!r_.isSkipped()) v_.elecBrakeForceFactor = r_.lineReal();
    }
    if (is("[BPReturn]")) v_.bpReturnRate = nextInt();
    if (is("[MAXPress]")) {
      v_.servicePressBase = nextInt();
      v_.servicePressPerLoad = r_.nextReal();
    }
    if (is("[EBPress]")) {
      v_.ebPressBase = nextInt();
      v_.ebPressPerLoad = r_.nextReal();
    }
    if (is("[SAPPress]")) {
      v_.sapPressBase = nextInt();
      v_.sapPressPerLoad = r_.nextReal();
    }
    if (is("[HighAirPress]")) v_.compressorStop = nextInt();
    if (is("[LowAirPress]")) v_.compressorStart = nextInt();
    if (is("[Engine_Type]")) v_.engineType = static_cast<EngineType>(nextInt());
    if (is("[DoorLock]")) v_.doorLock = static_cast<DoorLock>(nextInt());
    if (is("[Power_Type]")) v_.powerType = static_cast<PowerType>(nextInt());
    if (is("[Brake_Type]")) v_.elecBrakeType = static_cast<ElecBrakeType>(nextInt());
    if (is("[DoorType]")) v_.doorType = nextInt();
    if (section("[Tons]", &VehicleSectionLines::tons)) {
      v_.tonsBase = r_.nextFixed4();
      v_.tonsPerLoad = r_.nextFixed4();
    }
    if (is("[Mt]")) {
      v_.mtBase = r_.nextFixed4();
      v_.mtPerLoad = r_.nextFixed4();
    }
    if (is("[Tt]")) {
      v_.ttBase = r_.nextFixed4();
      v_.ttPerLoad = r_.nextFixed4();
    }
    if (section("[Cars]", &VehicleSectionLines::cars)) {
      v_.carCount = nextInt();
      // Tested after the count is read, so the error names the count's line, not the header's,
      // under the basic label.
      if (v_.carCount < 1 || v_.carCount > kMaxCars) {
        throw ConversionError{r_.currentLine,
                              "a train has 1 to " + std::to_string(kMaxCars) + " cars", true};
      }
    }
    if (is("[Length]")) v_.trainLength = nextInt();
    if (is("[EB]")) v_.ebValue = nextInt();
    if (section("[MaxSpeed]", &VehicleSectionLines::maxSpeed)) v_.maxSpeed = nextInt();
    if (is("[Lose_elec]")) {
      v_.elecBrakeLoseSpeed = nextInt();
      r_.readLine();
      // As with [EBrakeCurr], ";" on the second line keeps elecBrakeMinSpeed unchanged.
      if (!r_.isSkipped()) v_.elecBrakeMinSpeed = r_.lineInt();
    }
    if (is("[ELBR]")) v_.elbrPressure = nextInt();
    if (is("[Mc]")) v_.mcValue = static_cast<BcGaugeCar>(nextInt());
    if (is("[ATS_Type]")) v_.atsType = static_cast<AtsType>(nextInt());
    if (is("[ATS_Alert]")) v_.atsAlert = nextInt();
    if (is("[ATS_Time]")) v_.atsTime = nextInt();
    if (is("[ATS_Cnt]")) v_.atsCount = nextInt();
  }

  // One line per row with two comma fields. The row count comes from notch counts already read, so
  // these sections need [Brake] or [Power] earlier in the file.
  void soundPairs(Slots<SoundPair, 11>& table, int rows) {
    for (int i = 0; i < rows; ++i) {
      r_.readLine();
      table.set(i, SoundPair{r_.fieldInt(1), r_.fieldInt(2)});
    }
  }
  void soundList(Slots<int, 11>& table, int rows) {
    for (int i = 0; i < rows; ++i) table.set(i, nextInt());
  }

  void soundSections() {
    if (is("[Sound_BK]")) soundPairs(v_.soundBK, v_.brakeNotchCount);
    if (is("[Sound_BR]")) soundPairs(v_.soundBR, v_.brakeNotchCount);
    // One row more than the brake notch count: with 8 notches, 9 rows fill slots 0 to 8.
    if (is("[Sound_BA]")) soundPairs(v_.soundBA, v_.brakeNotchCount + 1);
    if (is("[Sound_PA]")) soundList(v_.soundPA, v_.powerNotchCount);
    if (is("[Sound_PR]")) soundList(v_.soundPR, v_.powerNotchCount);
    if (is("[Sound_PK]")) soundList(v_.soundPK, v_.powerNotchCount);
    if (is("[Sound_Rev]")) {
      for (int i = 0; i < 3; ++i) v_.soundRev.set(i, nextInt());
    }
    if (is("[Sound_EB]")) {
      v_.soundEB = nextInt();
      r_.readLine();
      // Here ";" stores 0, unlike the optional lines above that keep the old value.
      v_.soundEBSpeed = r_.isSkipped() ? 0 : r_.lineInt();
    }
    if (is("[Sound_Apply]")) {
      v_.soundApply.set(0, nextInt());
      v_.soundApply.set(1, nextInt());
    }
    if (is("[Sound_Ats1]")) v_.soundAts1 = nextInt();
    if (is("[Sound_Ats2]")) v_.soundAts2 = nextInt();
    if (is("[Sound_Ats3]")) v_.soundAts3 = nextInt();
    if (is("[Sound_Atc]")) v_.soundAtc = nextInt();
    if (is("[Sound_Horn]")) v_.soundHorn = nextInt();
    if (is("[Sound_Horn2]")) {
      v_.soundHorn2 = nextInt();
      r_.readLine();
      // When the second line is not ";", it is the first of three parts. The limit follows, then a
      // factor read as an integer and turned into fixed4, six lines in all. After ";" the parts,
      // limit and factor keep their previous values.
      if (!r_.isSkipped()) {
        v_.horn2Parts.set(0, r_.lineInt());
        v_.horn2Parts.set(1, nextInt());
        v_.horn2Parts.set(2, nextInt());
        v_.horn2Limit = nextInt();
        v_.horn2Factor = fixed4::fromInt(nextInt());
      }
    }
    if (is("[Sound_Horn3]")) v_.soundHorn3 = nextInt();
    if (is("[Sound_Horn4]")) {
      // Unlike [Sound_Horn2], all six lines after the header are required.
      for (int i = 0; i < 4; ++i) v_.horn4Parts.set(i, nextInt());
      v_.horn4Limit = nextInt();
      v_.horn4Factor = fixed4::fromInt(nextInt());
    }
    if (is("[Sound_DoorOpen]")) v_.soundDoorOpen = nextInt();
    if (is("[Sound_DoorClose]")) v_.soundDoorClose = nextInt();
    if (is("[Signal_Suppress]")) {
      // Three lamp lines come first, then two sound lines.
      readLamp(v_.signalSuppressLamp);
      v_.signalSuppressSounds.set(0, nextInt());
      v_.signalSuppressSounds.set(1, nextInt());
    }
    if (is("[Sound_Hasten]")) {
      v_.soundHasten.set(0, nextInt());
      v_.soundHasten.set(1, nextInt());
    }
    if (is("[KEY4]")) v_.key4Text = r_.nextText();
    if (is("[Sound_EBring]")) v_.soundEBring = nextInt();
    if (is("[Sound_squeak]")) v_.soundSqueak = nextInt();
    if (is("[CP_Start]")) v_.soundCpStart = nextInt();
    if (is("[CP_Cnt]")) v_.soundCpLoop = nextInt();
    if (is("[CP_End]")) v_.soundCpEnd = nextInt();
    if (is("[Stop]")) {
      v_.soundStop = nextInt();
      v_.stopSoundMode = nextInt();
    }
    if (is("[Buzzer]")) v_.soundBuzzer = nextInt();
    if (is("[DepSign]")) v_.soundDepSign = nextInt();
    if (is("[ATS_Warn]")) v_.soundAtsWarn = nextInt();
    if (is("[SwitchSound]")) {
      // Cleared first, so a repeated section replaces the earlier list. Each entry is one line of
      // three comma fields, up to "#".
      v_.switchSounds.clear();
      while (r_.nextListLine()) {
        v_.switchSounds.add({r_.fieldInt(1), r_.fieldInt(2), r_.fieldInt(3)});
      }
    }
  }

  void listSections() {
    // Rows are written by index from 0 without clearing, so a shorter repeat leaves the later rows
    // of an earlier one in place.
    if (r_.headerMatches("[EngineRate]", 13)) {
      int i = 0;
      while (r_.nextListLine()) {
        v_.engineRates.set(i++, EngineRate{r_.fieldInt(1), r_.fieldReal(2)});
      }
    }
    if (is("[Gear_Type]")) {
      std::string t = r_.nextText();
      // Any text other than exactly "AT" or "MT" leaves gearType unchanged.
      if (t == "AT") v_.gearType = GearType::Automatic;
      if (t == "MT") v_.gearType = GearType::Manual;
    }
    // Each label is set before its test, so a conversion error inside that section names it; run
    // restores kBasicLabel on the next line.
    label("[Notch]");
    if (is("[Notch]")) {
      v_.notches.clear();
      int group = 0;
      // Each row spans six lines. Its first value is the list line that nextListLine has already
      // read, so a "#" can end the list only at a row boundary.
      for (int index = 0; r_.nextListLine(); ++index) {
        NotchRow row;
        row.accel0 = r_.lineReal();
        row.accel1 = r_.nextReal();
        row.speed1 = nextInt();
        row.speed2 = nextInt();
        row.exponent = r_.nextReal();
        row.mode = nextInt();
        v_.notches.add(row);
        // group moves up by one whenever a row's mode differs from it; it is not set to the mode
        // itself. Modes 0,0,1,1,2 record row 2 for group 1 and row 4 for group 2. Modes 0,2,2
        // record row 1 for group 1 and row 2 for group 2.
        if (row.mode != group) {
          ++group;
          v_.powerModeFirstRow.set(group, index);
        }
      }
      // The check sees engineType only if [Engine_Type] came earlier in the file. The rows are
      // already stored when the stop is thrown.
      if (v_.engineType == EngineType::DieselRailcar)
        throw VehicleStop{"動力が気動車なのにNotch指定があります"};
    }
    label("[CurrentP]");
    if (is("[CurrentP]")) {
      // Three values stand on their own lines, then rows of five comma fields follow up to "#".
      v_.notchingCurrent = nextInt();
      v_.currentAccel = r_.nextReal();
      v_.currentBaseSpeed = r_.nextReal();
      v_.currentCurveP.clear();
      while (r_.nextListLine()) {
        v_.currentCurveP.add(
            {r_.fieldInt(1), r_.fieldReal(2), r_.fieldReal(3), r_.fieldInt(4), r_.fieldInt(5)});
      }
    }
    label("[BrakeCurr]");
    if (is("[BrakeCurr]")) {
      // Indexed like [EngineRate]: slots are overwritten from 0 and never cleared.
      int i = 0;
      while (r_.nextListLine()) v_.brakeCurrents.set(i++, r_.lineInt());
    }
    label("[CurrentB]");
    if (is("[CurrentB]")) {
      v_.currentCurveB.clear();
      while (r_.nextListLine()) {
        v_.currentCurveB.add({r_.fieldReal(1), r_.fieldReal(2), r_.fieldInt(3)});
      }
    }
    label("[Engine]");
    if (is("[Engine]")) {
      v_.engineCurves.clear();
      while (r_.nextListLine()) {
        EngineCurve c;
        // Six lines per curve, the first taken from the list line.
        c.gearSpeed0 = r_.lineInt();
        c.gearSpeed1 = nextInt();
        c.gearSpeed2 = nextInt();
        c.gearForce0 = r_.nextReal();
        c.gearForce1 = r_.nextReal();
        c.gearForce2 = r_.nextReal();
        v_.engineCurves.add(c);
      }
      // As with [Notch], this depends on [Engine_Type] having been read earlier.
      if (v_.engineType == EngineType::ElectricCar)
        throw VehicleStop{"動力が電車なのにEngine指定があります"};
    }
    label("[PowerMode]");
    if (is("[PowerMode]")) {
      v_.powerModeLabels.clear();
      while (r_.nextListLine()) v_.powerModeLabels.add({r_.field(1), r_.field(2)});
    }
    label("[Suppress]");
    if (is("[Suppress]")) {
      v_.suppressSpeed.clear();
      while (r_.nextListLine()) v_.suppressSpeed.add(r_.lineInt());
    }
  }

  void engineSoundSections() {
    label("[EngineSound1]");
    if (is("[EngineSound1]")) {
      v_.motorSounds.clear();
      while (r_.nextListLine()) {
        MotorSoundData m;
        // The list line names the entry. One integer line and twelve real lines follow in the
        // order listed, fourteen lines per entry.
        m.index = r_.currentLine;
        m.kagen = nextInt();
        for (extended* x : {&m.Speed1, &m.Speed2, &m.Speed3, &m.Speed4, &m.Rate1, &m.Rate2,
                            &m.Rate3, &m.Rate4, &m.Volume1, &m.Volume2, &m.Volume3, &m.Volume4}) {
          *x = r_.nextReal();
        }
        v_.motorSounds.add(m);
      }
    }
    label("[EngineSound2]");
    if (is("[EngineSound2]")) {
      v_.idleSound = nextInt();
      v_.doorIdleSound = nextInt();
      v_.engineStartSound = nextInt();
      v_.engineStopSound = nextInt();
    }
    label("[EngineSound3]");
    if (is("[EngineSound3]")) {
      v_.gearChangeSounds.clear();
      while (r_.nextListLine()) {
        HensokuSoundData h;
        // Nine lines per entry: the name, two integers and six reals.
        h.index = r_.currentLine;
        h.kagen = nextInt();
        h.gear = nextInt();
        for (extended* x :
             {&h.StartSpeed, &h.EndSpeed, &h.StartRate, &h.EndRate, &h.StartVolume, &h.EndVolume}) {
          *x = r_.nextReal();
        }
        v_.gearChangeSounds.add(h);
      }
    }
    label("[DriveSound]");
    if (is("[DriveSound]")) {
      // Each line up to "#" is kept whole as a file name.
      v_.driveSoundFiles.clear();
      while (r_.nextListLine()) v_.driveSoundFiles.add(r_.currentLine);
    }
  }

  void readLamp(Lamp& lamp) {
    // Three lines: the name text as it stands, then left and top.
    lamp.name = r_.nextText();
    lamp.Left = nextInt();
    lamp.Top = nextInt();
  }

  enum MeterFields { kSeven, kSpeed, kLinear, kAmmeter };
  void readMeter(Meter& m, MeterFields fields) {
    // The meter is reset first, so fields this kind does not read return to their defaults instead
    // of keeping values from an earlier section. Lines read after the header: kSeven 7 (name,
    // left, top, width, height, zero, one), kSpeed 8 with c, kAmmeter 8 with sign, kLinear 4
    // (name, left, zero, one).
    m = Meter{};
    m.name = r_.nextText();
    m.Left = nextInt();
    if (fields != kLinear) {
      m.Top = nextInt();
      m.Width = nextInt();
      m.Height = nextInt();
    }
    m.zero = nextInt();
    m.one = r_.nextReal();
    if (fields == kSpeed) m.c = r_.nextReal();
    if (fields == kAmmeter) m.sign = nextInt();
  }

  // Five lines: place, pattern size and file (empty: the element is absent). The reading is
  // recorded in file order for the scene building.
  void readImageBlock(PanelImageSection section) {
    ImageBlock& b = v_.imageBlock(section);
    b.x = nextInt();
    b.y = nextInt();
    b.patternWidth = nextInt();
    b.patternHeight = nextInt();
    b.name = r_.nextText();
    // Taken after the name line is read, so the recorded line is the name's line, which
    // imageBlockError reports.
    b.line = r_.lineNumber();
    b.sprite = -1;
    // Each reading is appended, so a repeated section gives two entries in imageBlockReadings.
    v_.imageBlockReadings.push_back(ImageBlockReading{section, b});
  }

  void panelSections() {
    label("- アナログ時計");
    if (is("[Clock]")) {
      // Three integer lines.
      for (int i = 0; i < 3; ++i) v_.clockGeometry.set(i, nextInt());
    }
    label("- 運転台パネル");
    // [Panel] and [Panel2] share the label set just above.
    if (is("[Panel]")) readLamp(v_.panelImage);
    if (is("[Panel2]")) readLamp(v_.panelImage2);
    label("- 運転台パネル2");
    struct LampSection {
      const char* header;
      Lamp VehicleData::*lamp;
    };
    // Member pointers let one loop serve every lamp; each lamp is a three-line readLamp section.
    static const LampSection lamps2[] = {
        {"[Lamp_Door]", &VehicleData::lampDoor},   {"[Lamp_Power]", &VehicleData::lampPower},
        {"[Lamp_EB]", &VehicleData::lampEB},       {"[Lamp_Gen]", &VehicleData::lampGen},
        {"[Lamp_Air]", &VehicleData::lampAir},     {"[Lamp_Fin]", &VehicleData::lampFin},
        {"[Lamp_Ele]", &VehicleData::lampEle},     {"[Lamp_Ats1]", &VehicleData::lampAts1},
        {"[Lamp_Ats2]", &VehicleData::lampAts2},   {"[Lamp_Ats3]", &VehicleData::lampAts3},
        {"[Lamp_TASC1]", &VehicleData::lampTasc1}, {"[Lamp_TASC2]", &VehicleData::lampTasc2},
        {"[Lamp_TASC3]", &VehicleData::lampTasc3}, {"[Lamp_ATSP1]", &VehicleData::lampAtsp1},
        {"[Lamp_ATSP2]", &VehicleData::lampAtsp2},
    };
    for (const auto& l : lamps2) {
      if (is(l.header)) readLamp(v_.*l.lamp);
    }
    label("- 運転台パネル3");
    static const LampSection lamps3[] = {
        {"[Lamp_G]", &VehicleData::lampG},         {"[Lamp_YG]", &VehicleData::lampYG},
        {"[Lamp_Y]", &VehicleData::lampY},         {"[Lamp_YY]", &VehicleData::lampYY},
        {"[Lamp_R]", &VehicleData::lampR},         {"[Lamp_Fwd]", &VehicleData::lampFwd},
        {"[Lamp_Neut]", &VehicleData::lampNeut},   {"[Lamp_Back]", &VehicleData::lampBack},
        {"[Lamp_Const]", &VehicleData::lampConst}, {"[Lamp_Stop]", &VehicleData::lampStop},
    };
    for (const auto& l : lamps3) {
      if (is(l.header)) readLamp(v_.*l.lamp);
    }
    struct MeterSection {
      const char* header;
      const char* label;
      Meter VehicleData::*meter;
      MeterFields fields;
    };
    static const MeterSection meters[] = {
        {"[Needle_Brake]", "- ブレーキ指令計", &VehicleData::needleBrake, kSeven},
        {"[Needle_Speed]", "- 速度計", &VehicleData::needleSpeed, kSpeed},
        {"[Needle_BC]", "- BC圧力計", &VehicleData::needleBC, kSeven},
        {"[Needle_BC_L]", "- BC圧力計（リニア）", &VehicleData::needleBCL, kLinear},
        {"[Needle_Ip_L]", "- 力行電流計（リニア）", &VehicleData::needleIpL, kLinear},
        {"[Needle_Ib_L]", "- 制動電流計（リニア）", &VehicleData::needleIbL, kLinear},
        {"[Needle_SAP]", "- SAP圧力計", &VehicleData::needleSAP, kSeven},
        {"[Needle_ER]", "- ER圧力計", &VehicleData::needleER, kSeven},
        {"[Needle_BP]", "- BP圧力計", &VehicleData::needleBP, kSeven},
        {"[Needle_MR]", "- MR圧力計", &VehicleData::needleMR, kSeven},
        {"[Needle_MR_L]", "- MR圧力計（リニア）", &VehicleData::needleMRL, kLinear},
        {"[Needle_V]", "- 電圧計", &VehicleData::needleV, kSeven},
        {"[Needle_I]", "- 電流計", &VehicleData::needleI, kAmmeter},
    };
    for (const auto& m : meters) {
      // Each meter's label is set before its test, so a bad value names that meter.
      label(m.label);
      if (is(m.header)) readMeter(v_.*m.meter, m.fields);
    }
    label("[Lamp_signal]");
    if (is("[Lamp_signal]")) {
      readImageBlock(PanelImageSection::CabSignal);
      // Counted afresh for each [Lamp_signal]. An empty line still takes a slot but leaves it
      // unset: lines "3", "", "5", "#" give a count of 3 with slots 0 and 2 written.
      v_.cabSignalCount = 0;
      while (r_.nextListLine()) {
        if (!r_.currentLine.empty()) v_.cabSignalTable.set(v_.cabSignalCount, r_.lineInt());
        ++v_.cabSignalCount;
      }
    }
    for (const auto& b : kImageBlockSections) {
      if (b.section == PanelImageSection::CabSignal) continue;  // read above with its list
      label(b.header);
      if (is(b.header)) readImageBlock(b.section);
    }
    label("[Others]");
    if (is("[Others]")) {
      v_.otherLamps.clear();
      while (r_.nextListLine()) {
        Lamp l;
        // Three lines per entry: the list line is the name, then left and top.
        l.name = r_.currentLine;
        l.Left = nextInt();
        l.Top = nextInt();
        v_.otherLamps.add(l);
      }
    }
  }

  TextReader& r_;
  VehicleLoadTarget& t_;
  VehicleData& v_;
};

}  // namespace

std::optional<LoadError> loadVehicle(const std::string& path, VehicleLoadTarget target) {
  TextReader r;
  // Set before open, so a read failure carries the basic label.
  r.errorLabel = kBasicLabel;
  if (!r.open(path)) {
    return LoadError{
        {std::string(kVehicleError) + r.errorLabel}, path, 0, "", "the file cannot be read"};
  }
  try {
    // The reader runs over the whole file. Errors leave through the handlers below with r still at
    // the failing line.
    VehicleReader(r, target).run();
  } catch (const ConversionError& e) {
    // Line number and text are those of the current line when the conversion failed. The detail
    // joins the conversion's reason and the quoted text.
    return LoadError{{std::string(kVehicleError) + r.errorLabel},
                     path,
                     r.lineNumber(),
                     r.currentLine,
                     e.what + ": \"" + e.text + "\""};
  } catch (const VehicleStop& s) {
    // Stops are thrown after a list ends, so the line reported is the list's "#" line, or an empty
    // text when the file ended first.
    return LoadError{{s.message}, path, r.lineNumber(), r.currentLine, ""};
  }
  return std::nullopt;
}

LoadError imageBlockError(const ImageBlockReading& reading, const std::string& path) {
  const char* header = "";
  // The last table entry for this section wins; a section not in the table leaves the header
  // empty.
  for (const auto& b : kImageBlockSections) {
    if (b.section == reading.section) header = b.header;
  }
  return LoadError{
      {std::string(kVehicleError) + header}, path, reading.block.line, reading.block.name, ""};
}

std::optional<LoadError> checkVehicleSections(const VehicleSectionLines& lines,
                                              const std::string& path) {
  std::string missing;
  // A header line of 0 means the section never appeared, since line numbers are 1-based once a
  // line is read. If no VehicleSectionLines was given while loading, all three stay 0 and the file
  // is rejected.
  for (auto [line, header] : {std::pair{lines.brake, "[Brake]"}, std::pair{lines.tons, "[Tons]"},
                              std::pair{lines.cars, "[Cars]"}}) {
    if (line != 0) continue;
    if (!missing.empty()) missing += ", ";
    missing += header;
  }
  if (missing.empty()) return std::nullopt;
  LoadError error;
  error.messages.emplace_back(kVehicleError).append(kBasicLabel);
  error.file = path;
  // A file missing [Brake] and [Cars] gives "not a vehicle file: no [Brake], [Cars] section".
  error.detail.append("not a vehicle file: no ").append(missing).append(" section");
  return error;
}

std::vector<std::string> vehicleWarnings(const VehicleData& veh, const VehicleSectionLines& lines,
                                         const std::string& path) {
  std::vector<std::string> w;
  // Names the value's line (the one after the header), or the file when the section is missing.
  auto warn = [&](int headerLine, const std::string& what) {
    w.push_back(headerLine > 0 ? path + ":" + std::to_string(headerLine + 1) + ": " + what
                               : path + ": " + what);
  };
  // The checks are independent, so up to three warnings are returned, in this order.
  if (veh.tonsBase <= 0) {
    warn(lines.tons, "[Tons] gives the train a mass of 0 or less: it cannot run as a train");
  }
  if (veh.maxSpeed <= 0) {
    warn(lines.maxSpeed, "[MaxSpeed] is 0 or missing: the train never takes power");
  }
  if (veh.powerNotchCount <= 0) {
    warn(lines.power, "[Power] is 0 or missing: the power handle has no notches");
  }
  return w;
}

}  // namespace rv
