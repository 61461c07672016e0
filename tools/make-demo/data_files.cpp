/*
 * Produces the contents of the demo pack's text data files: the settings, the serial controller
 * code list, the key help, one file per vehicle, one per route, and an HTML read-me. Most
 * generators return lines built through section(), which appends a bracketed header followed by
 * its value lines. They use num() and join() for fixed-precision numbers and comma-separated rows.
 * Vehicle files derive a kind from the art flags and pick every per-kind value from it. Route
 * files turn line positions in metres into film frames with Line::frameAt, and sound numbers,
 * layouts and paths come from the included headers' constants and helpers.
 */
#include "data_files.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "pack.h"
#include "scenery.h"
#include "sounds.h"

namespace demo {
namespace {

// Fixed decimals, rounded by printf: num(4.2, 1) gives "4.2" and num(2.5) gives "2.50".
std::string num(double v, int decimals = 2) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}
// The integer overloads print no decimal part, so an int count of 40 is written "40", while
// num(40.0) would give "40.00".
std::string num(int v) {
  return std::to_string(v);
}
std::string num(long v) {
  return std::to_string(v);
}

// Comma-joins one row. The separator goes in only once out holds text, so join({"30", "0"}) is
// "30,0", and an empty first part adds no leading comma.
std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ",";
    out += p;
  }
  return out;
}

// Appends a section: the header and its lines.
void section(std::vector<std::string>& out, const std::string& header,
             std::initializer_list<std::string> lines) {
  // Fixed form: the header is followed by exactly the given lines, and no terminator is added.
  out.push_back(header);
  out.insert(out.end(), lines);
}
// Variable-length form: with list set, a "#" line follows the rows. A braced list passed together
// with the bool also lands here, converted to a vector.
void section(std::vector<std::string>& out, const std::string& header,
             const std::vector<std::string>& lines, bool list) {
  out.push_back(header);
  out.insert(out.end(), lines.begin(), lines.end());
  if (list) out.push_back("#");
}

// Shorthand for toBackslashes, applied to the paths written into the files.
std::string bs(const std::string& path) {
  return toBackslashes(path);
}

// Vehicle kind, derived in vehicleLines from the art flags rather than stored.
enum class Kind { kE233, k209, kKiha };

}  // namespace

// Three vehicles: the one-handle E233, the two-handle 209 and the diesel railcar. The diesel and
// oneHandle flags set here decide each one's kind in vehicleLines.
std::vector<VehicleFile> vehicleFiles() {
  std::vector<VehicleFile> v(3);
  v[0].file = "train_E233.dat";
  v[0].art.imageDir = "image/E233/";
  v[0].art.title = "E233系 10両編成";
  v[0].art.oneHandle = true;
  v[0].art.powerNotches = 4;
  v[0].art.brakeNotches = 8;
  v[0].art.speedScale = 140;
  v[1].file = "train_209.dat";
  v[1].art.imageDir = "image/209/";
  v[1].art.title = "209系 10両編成";
  v[1].art.oneHandle = false;
  v[1].art.powerNotches = 4;
  v[1].art.brakeNotches = 8;
  v[1].art.speedScale = 140;
  // Only the diesel car gets a folder, matching the dc\train_kiha.dat path the read-me names.
  v[2].folder = "dc/";
  v[2].file = "train_kiha.dat";
  v[2].art.imageDir = "image/kiha/";
  v[2].art.title = "キハ形 2両編成";
  v[2].art.diesel = true;
  v[2].art.oneHandle = false;
  v[2].art.automaticBrake = true;
  v[2].art.powerNotches = 4;
  v[2].art.brakeNotches = 4;
  v[2].art.speedScale = 120;
  // Its speed dial ends at 120, the same value as its speedScale.
  v[2].art.layout.speed.maxValue = 120;
  v[2].art.layout.third.minValue = 0;  // brake pipe and equalising reservoir, kPa
  v[2].art.layout.third.maxValue = 1000;
  for (VehicleFile& f : v) addStandardLamps(f.art);
  return v;
}

// The settings file: the display section first, then one section per caption, most holding a
// single line.
std::vector<std::string> settingsLines() {
  std::vector<std::string> o = {"; Railvane demo pack: settings", ""};
  // [Disp] starts with a "fps,1" row, then the video width twice, the height and a 0.
  section(o, "[Disp]",
          {join({num(kFps), "1"}), num(kVideoWidth), num(kVideoWidth), num(kVideoHeight), "0"});
  section(o, "[Path]", {kVideoFolder});
  section(o, "[Forward]", {"前進"});
  section(o, "[Neutral]", {"中立"});
  section(o, "[Reverse]", {"後退"});
  section(o, "[Stop]", {"停車"});
  section(o, "[Pass]", {"通過"});
  section(o, "[Stop2]", {"運転停車"});
  section(o, "[Neut]", {"緩め"});
  section(o, "[Neut2]", {"切"});
  section(o, "[Apply]", {"ブレーキ"});
  section(o, "[Maintain]", {"保ち"});
  section(o, "[Remove]", {"緩め"});
  section(o, "[Hold]", {"重なり"});
  section(o, "[Hold2]", {"抑速"});
  section(o, "[EB]", {"非常"});
  section(o, "[Const]", {"定速"});
  section(o, "[Cars]", {"両編成"});
  section(o, "[TC]", {"交通信号が青になりました"});
  section(o, "[Stops]", {"交差点まで", "停止線まで"});
  section(o, "[Doors]", {"ドア扱い 左側", "ドア扱い 右側"});
  section(o, "[Gears]", {"中立", "変速", "直結"});
  // The only settings section written through the list form, so its 26 messages are closed by a
  // "#" line. Leading and trailing spaces inside entries are written as they stand.
  section(o, "[InfoLabel]",
          std::vector<std::string>{
              "この先 回送線です",
              "お客様の乗り降りが終わりました",
              "ATSが動作しました",
              "停止信号まで ",
              "制限まで ",
              "(次 ",
              "照査",
              "制限",
              "ドアの扱い側が違います。左側のドアを開けてください",
              "ドアの扱い側が違います。右側のドアを開けてください",
              "駅の映像を再生中です。力行できません",
              "ATSの常用ブレーキが動作中です。停車するまで待ってください",
              "ATSの非常ブレーキが動作中です。停車するまで待ってください",
              "ブレーキハンドルを非常位置にしてRキーでATSを復帰してください",
              "ブレーキを掛けたままRキーでATSを復帰してください",
              "ATSベルが鳴っています。ブレーキを掛けてスペースキーで確認してください",
              "まもなくEB装置が動作します。何か操作をしてください",
              "注意信号です。55km/h以下に減速してください",
              "減速信号です。75km/h以下に減速してください",
              "警戒信号です。25km/h以下に減速してください",
              " 停車駅が近づいています。ブレーキを掛けてください",
              "抑速位置です",
              "ATSが切れています。列車設定でATSを入れてください",
              "まもなく映像の停止位置です",
              "(予備)",
              "ATSチャイムが鳴っています。スペースキーで止めてください",
          },
          true);
  section(o, "[Start]", {"運転開始(&R)"});
  section(o, "[Move]", {"駅へ移動(&M)"});
  section(o, "[Display]", {"表示(&V)"});
  section(o, "[Control]", {"コントローラ(&C)"});
  section(o, "[Save]", {"保存(&S)"});
  return o;
}

// Writes 26 five-character codes in a fixed order: power 1 to 6, neutral, brake 1 to 9, then ten
// key codes. The two "#" lines after them describe that order.
std::vector<std::string> masconLines() {
  std::vector<std::string> o;
  // k is an int, so num(k) takes the int overload; k = 3 gives "TP3B0".
  for (int k = 1; k <= 6; ++k) o.push_back("TP" + num(k) + "B0");
  o.push_back("TN0B0");
  for (int k = 1; k <= 9; ++k) o.push_back("TP0B" + num(k));
  for (const char* c :
       {"TRVFW", "TRVNT", "TRVBK", "TKSPC", "TKEY3", "TKEY7", "TKENT", "TRES1", "TRES2", "TRES3"}) {
    o.push_back(c);
  }
  o.push_back("# 主幹制御器(シリアル)のコード表: 1行1コード、5文字");
  o.push_back("# P1〜P6, N, B1〜B9, 前進, 中立, 後退, スペース, 3, 7, Enter, 予備3");
  return o;
}

// The demo's serial codes and what they do, for the read-me.
static std::string masconTable() {
  static const char* kMeaning[] = {"力行1", "力行2",    "力行3", "力行4", "力行5", "力行6",
                                   "切",    "B1",       "B2",    "B3",    "B4",    "B5",
                                   "B6",    "B7",       "B8",    "非常",  "前進",  "中立",
                                   "後退",  "スペース", "3",     "7",     "Enter"};
  const std::vector<std::string> lines = masconLines();
  std::string out;
  // Pairs codes and meanings by index and stops at the shorter list, 23 meanings against 26 codes,
  // so the three TRES codes are left out. Index 15, the code TP0B9, reads 非常, and every item after
  // the first is preceded by 、.
  for (size_t i = 0; i < std::size(kMeaning) && i < lines.size(); ++i) {
    out += (i ? "、" : "") + lines[i] + " " + kMeaning[i];
  }
  return out;
}

// Key help lines returned as plain text, with no section headers.
std::vector<std::string> operationLines() {
  return {
      "操作説明 (キーボード)",
      "■ 逆転ハンドル",
      "  f : 前進    n : 中立    b : 後退   (停車中、ブレーキ非常位置で)",
      "■ ワンハンドル車 (E233系)",
      "  z : 力行側へ1段    a : ブレーキ側へ1段    q : 非常ブレーキ",
      "■ ツーハンドル車 (209系・キハ形)",
      "  z : 力行ノッチを上げる    a : 力行ノッチを下げる",
      "  , : ブレーキを緩める    . : ブレーキを掛ける    / : 非常ブレーキ",
      "■ テンキー (どの車両でも)",
      "  8 : 力行側へ    2 : ブレーキ側へ    5 : 全て切 (ニュートラル)    0 : 非常ブレーキ",
      "  Scroll Lock : 8 と 2 を入れ替える",
      "■ 警笛",
      "  3 : 空気笛    6 : 電子笛    9 : 警笛の連続吹鳴 (もう一度押すと止まる)",
      "■ 保安装置",
      "  スペース : ATS確認 (ベルが鳴ったらブレーキを掛けて押す)    r : ATS復帰",
      "  ATSのブレーキ (ATS動 点灯) : 停車してから、非常ブレーキなら非常位置で、",
      "    常用ブレーキならブレーキを掛けたまま r で復帰",
      "  EB装置 (EB 点灯) : 60秒操作がないと鳴り、65秒で非常ブレーキ。何か操作すると止まり、",
      "    非常ブレーキはブレーキハンドルを非常位置 (q / 0 / /) にすると解除",
      "■ ドア・放送 (ワンマン運転の路線)",
      "  d または 7 : ドアの開閉    c または 1 : 車内放送    - : 放送を一つ戻す",
      "  Page Up / Page Down : ドア扱い側の切り替え",
      "■ その他",
      "  Enter : 喚呼 (信号・標識・踏切・時刻)    t : 定速運転    4 : ブザー",
      "  s / x : 抑速ブレーキ (装備車) または 変速段 (手動変速の気動車)",
      "  F2 : エンジン始動 (押し続ける)    Shift+F2 : エンジン停止",
      "  F4 : 限流値を上げる (押している間)    Backspace : 停止位置の目安を記録",
      "■ コントローラ (コントローラメニュー)",
      "  ゲームコントローラ: 種類を選ぶと最初のコントローラを読みます (抜き差し可)",
      "  シリアルのマスコン: RVマスコン（設定）でポートを選び、RVマスコン（接続）で接続",
      "■ 駅へ移動・保存 (メニュー)",
      "  駅へ移動 : 選んだ駅の停止位置から発車前の状態でやり直します",
      "  保存 : 運転状態を3つまで保存し、同じ路線で復元できます",
      "■ ウィンドウ",
      "  F3 : 数値表示 (速度・圧力・音・信号など)    ウィンドウメニュー : 操作説明、",
      "  かんたん運転台 (ボタンで運転)、列車設定 (ATSの入切、エンジン)",
      "",
      "運転のしかた: 逆転ハンドルを前進にし、ブレーキを緩めて力行すると発車します。",
      "信号と制限速度を守り、停車駅では停止位置の目標に合わせて止めてください。",
  };
}

std::vector<std::string> vehicleLines(const VehicleFile& vf) {
  // diesel is tested first, so the railcar, whose oneHandle is false, still becomes kKiha. Between
  // the electric cars, oneHandle picks the E233.
  const Kind kind = vf.art.diesel ? Kind::kKiha : vf.art.oneHandle ? Kind::kE233 : Kind::k209;
  // Family selects the sound folder and the motor layers for that kind.
  const Family fam = kind == Kind::kE233  ? Family::kE233
                     : kind == Kind::k209 ? Family::k209
                                          : Family::kKiha;
  // nb and np set the row counts of the brake rate, notch and handle-sound sections below.
  const int nb = vf.art.brakeNotches, np = vf.art.powerNotches;
  const std::string img = bs(vf.art.imageDir);
  const std::string snd = bs(vehicleSoundDir(fam));
  std::vector<std::string> o = {"; Railvane demo vehicle: " + vf.art.title, ""};
  const bool electric = kind != Kind::kKiha;

  // Each scalar section below picks its value per kind through the ternaries. The headers are the
  // keys of the vehicle file and are written as they stand.
  section(o, "[Handle]", {kind == Kind::kE233 ? "0" : "1"});
  section(o, "[BrakeType]", {kind == Kind::kE233 ? "1" : kind == Kind::k209 ? "2" : "0"});
  section(o, "[BrakeType2]", {electric ? "1" : "0"});
  section(o, "[Brake]", {num(nb)});
  section(o, "[Power]", {num(np)});
  section(o, "[NotchBack]", {"0"});
  section(o, "[Hold]", {"0"});
  section(o, "[Pull]", {"0"});
  section(o, "[Const]", {kind == Kind::kE233 ? "1" : "0", "40"});
  section(o, "[Back]", {"1"});
  section(o, "[InterLock]", {"1"});
  {
    // Two fixed rows come first, then one rate per brake position.
    std::vector<std::string> r;
    r.push_back(kind == Kind::kKiha ? "4.0" : "4.6");  // deceleration at emergency pressure
    r.push_back("40");
    // For nb = 8: k = 0 gives 0.0, k = 1 gives 0.6, and k = 7 gives 0.6 × 7 = 4.2. The diesel
    // writes "0.0" for every position.
    for (int k = 0; k < nb; ++k) {
      // Commanded deceleration of each position: 7 service steps up to 4.2 km/h/s.
      r.push_back(kind == Kind::kKiha ? "0.0" : num(k == 0 ? 0.0 : 0.6 * std::min(k, nb - 1), 1));
    }
    section(o, "[BrakeRate]", r, false);
  }
  section(o, "[BrakeRate2]", {"150"});
  section(o, "[PowerDelay]", {kind == Kind::kKiha ? "600" : "300"});
  section(o, "[BrakeDelay]", {kind == Kind::kKiha ? "1200" : "500"});
  section(o, "[EBrakeDelay]", {"700"});
  section(o, "[PowerJerk]", {"10"});
  section(o, "[SAPDelay]", {"400"});
  section(o, "[BrakeUp]", {kind == Kind::kKiha ? "90" : "160"});
  section(o, "[BrakeDown]", {kind == Kind::kKiha ? "70" : "150"});
  section(o, "[SAPUp]", {"200"});
  section(o, "[SAPDown]", {"180"});
  section(o, "[AmMeter]", {"1", "100"});
  section(o, "[EBrakeUp]", {"400"});
  section(o, "[EBrakeDown]", {"500"});
  section(o, "[EBrakeCurr]", {"400", "55"});
  section(o, "[BPReturn]", {kind == Kind::kKiha ? "45" : "100"});
  section(o, "[MAXPress]", {kind == Kind::kKiha ? "340" : "390", "0.4"});
  section(o, "[EBPress]", {kind == Kind::kKiha ? "420" : "440", "0.4"});
  section(o, "[SAPPress]", {"390", "0.4"});
  section(o, "[HighAirPress]", {"880"});
  section(o, "[LowAirPress]", {"780"});
  section(o, "[Engine_Type]", {electric ? "1" : "0"});
  section(o, "[DoorLock]", {"1"});
  section(o, "[Power_Type]", {kind == Kind::kE233 ? "1" : "0"});
  section(o, "[Brake_Type]", {"1"});
  section(o, "[DoorType]", {"0"});
  if (kind == Kind::kKiha) {
    section(o, "[Tons]", {"80", "0.2"});
    section(o, "[Mt]", {"40", "0.1"});
    section(o, "[Tt]", {"40", "0.1"});
    section(o, "[Cars]", {"2"});
  } else {
    section(o, "[Tons]", {kind == Kind::kE233 ? "300" : "290", "0.6"});
    section(o, "[Mt]", {kind == Kind::kE233 ? "180" : "170", "0.36"});
    section(o, "[Tt]", {"120", "0.24"});
    section(o, "[Cars]", {"10"});
  }
  section(o, "[Length]", {"20"});
  section(o, "[EB]", {kind == Kind::kE233 ? "1" : "0"});
  section(o, "[MaxSpeed]", {kind == Kind::kKiha ? "100" : kind == Kind::kE233 ? "120" : "110"});
  section(o, "[Lose_elec]", {"6", "3"});
  section(o, "[ELBR]", {kind == Kind::kKiha ? "30" : "60"});
  section(o, "[Mc]", {"0"});
  section(o, "[ATS_Type]", {kind == Kind::kE233 ? "1" : "0"});
  section(o, "[ATS_Alert]", {"0"});
  section(o, "[ATS_Time]", {"5"});
  section(o, "[ATS_Cnt]", {"0"});

  // Sounds (vehicle sound numbers: positions in [DriveSound]).
  auto rows2 = [&](int n, int click, int air) {
    std::vector<std::string> r;
    for (int k = 0; k < n; ++k) r.push_back(join({num(click), num(air)}));
    return r;
  };
  auto rows1 = [&](int n, int v) { return std::vector<std::string>(n, num(v)); };
  // rows2 gives n identical "click,air" rows and rows1 gives n copies of one number, one row per
  // handle position. The apply sound below gets nb + 1 rows.
  section(o, "[Sound_BK]", rows2(nb, kClickBrake, kAirRelease), false);
  section(o, "[Sound_BR]", rows2(nb, kClickBrake, kAirRelease), false);
  section(o, "[Sound_BA]", rows2(nb + 1, kClickBrake, kAirApply), false);
  section(o, "[Sound_PA]", rows1(np, kClickPower), false);
  section(o, "[Sound_PR]", rows1(np, kClickPower), false);
  section(o, "[Sound_PK]", rows1(np, kClickPower), false);
  section(o, "[Sound_Rev]", rows1(3, kReverser), false);
  section(o, "[Sound_EB]", {num(kEmergency), "0"});
  section(o, "[Sound_Apply]", {num(kExhaust), num(kCharge)});
  section(o, "[Sound_Ats1]", {num(kAtsBell)});
  section(o, "[Sound_Ats2]", {num(kAtsChime)});
  section(o, "[Sound_Ats3]", {num(kAtsConfirm)});
  section(o, "[Sound_Atc]", {num(kAtc)});
  section(o, "[Sound_Horn]", {num(kHorn)});
  section(o, "[Sound_Horn2]", {num(kHorn2), ";"});
  section(o, "[Sound_Horn3]", {num(kWhistleLoop)});
  section(o, "[Sound_Horn4]", {"0", "0", "0", "0", "0", "0"});
  section(o, "[Sound_DoorOpen]", {num(kDoorOpen)});
  section(o, "[Sound_DoorClose]", {num(kDoorClose)});
  {
    // Starts with the lamp picture and position from the layout, and the last matching entry wins.
    // Without a match, only the two sound numbers are written.
    std::vector<std::string> r;
    for (const LampArt& l : vf.art.layout.lamps) {
      if (l.section == "[Signal_Suppress]") r = {img + l.file, num(l.x), num(l.y)};
    }
    r.insert(r.end(), {num(kSuppressOn), num(kSuppressOff)});
    section(o, "[Signal_Suppress]", r, false);
  }
  section(o, "[Sound_Hasten]", {num(kHasten1), num(kHasten2)});
  section(o, "[KEY4]", {"B"});
  section(o, "[Sound_EBring]", {num(kEbRing)});
  section(o, "[Sound_squeak]", {num(kSqueal)});
  section(o, "[CP_Start]", {num(kCpStart)});
  section(o, "[CP_Cnt]", {num(kCpLoop)});
  section(o, "[CP_End]", {num(kCpEnd)});
  section(o, "[Stop]", {num(kStopAlarm), "0"});
  section(o, "[Buzzer]", {num(kBuzzer)});
  section(o, "[DepSign]", {num(kDepSign)});
  section(o, "[ATS_Warn]", {num(kAtsWarn)});
  // One joined row, closed by "#".
  section(o, "[SwitchSound]", {join({num(kPoints), "999", "0"})}, true);

  // Power: notch table, current steps, engine.
  if (kind == Kind::kKiha) {
    // Diesel only: the engine rate rows and the automatic gearbox.
    section(o, "[EngineRate]", {"30,0", "30,2.6", "30,0.95"}, true);
    section(o, "[Gear_Type]", {"AT"});
  }
  if (electric) {
    // accel0, accel1, speed1, speed2, exponent, group. The 209 steps through its current rows
    // instead, but its handle still walks these rows.
    const double a[4] = {1.0, 1.8, 2.5, 3.0};
    const int s1[4] = {15, 25, 35, 40}, s2[4] = {30, 50, 60, 72};
    std::vector<std::string> r;
    // The tables hold four entries, so np must stay at most 4, as it does for every vehicle here.
    // Each notch adds six separate lines, not one joined row: notch 2 (k = 1) writes 1.8, 1.8, 25,
    // 50, 2.0, 0.
    for (int k = 0; k < np; ++k) {
      r.insert(r.end(), {num(a[k], 1), num(a[k], 1), num(s1[k]), num(s2[k]), "2.0", "0"});
    }
    section(o, "[Notch]", r, true);
  }
  if (kind == Kind::k209) {
    // Resistor steps: each row's current falls from 360 A at its entry speed to the 300 A
    // notching limit at the next row's entry speed (I = K / (v - offset)).
    std::vector<std::string> r = {"300", "2.5", "35"};
    // Three header values, then a first row for notch 1 with K = 4000 and offset −20, so the
    // current follows 4000 / (v + 20).
    r.push_back(join({"1", num(4000.0, 1), num(-20.0, 1), "200", num(kStep)}));
    const double entry[] = {0, 3, 6, 9, 12.5, 16, 20, 24, 28.5, 33, 38, 44, 50, 56, 62, 68, 75};
    const int n = sizeof entry / sizeof entry[0];
    for (int i = 0; i + 1 < n; ++i) {
      const double g = entry[i + 1] - entry[i];
      // Entries below 33 km/h go on notch 2, from 33 on notch 3, and from 56 on notch 4; row 4's
      // entry of 12.5 is on notch 2.
      const int notch = entry[i] < 33 ? 2 : entry[i] < 56 ? 3 : 4;
      r.push_back(
          join({num(notch), num(1800 * g, 1), num(entry[i] - 5 * g, 2), "180", num(kStep)}));
    }
    section(o, "[CurrentP]", r, true);
  }
  if (kind == Kind::kKiha) {
    // Gear rows: neutral, hydraulic converter, direct drive (speeds km/h, forces kgf of the train).
    section(o, "[Engine]",
            {"0", "5", "10", "0", "0", "0", "0", "30", "60", "5400", "3600", "1500", "40", "70",
             "100", "2600", "1900", "1000"},
            true);
  }
  section(o, "[PowerMode]", {kind == Kind::kKiha ? "N,気動車" : "P,通常"}, true);
  {
    std::vector<std::string> r;
    // Each motor layer adds its wave file and its kagen value, then its speed, rate and volume
    // lists at 1, 2 and 1 decimals, all in one "#"-closed section.
    for (const MotorLayer& l : motorLayers(fam)) {
      r.push_back(snd + l.file + ".wav");
      r.push_back(num(l.kagen));
      for (double v : l.speed) r.push_back(num(v, 1));
      for (double v : l.rate) r.push_back(num(v, 2));
      for (double v : l.volume) r.push_back(num(v, 1));
    }
    section(o, "[EngineSound1]", r, true);
  }
  section(o, "[EngineSound2]", {num(kIdle), num(kIdleDoor), num(kEngineStart), num(kEngineStop)});
  if (kind == Kind::kKiha) {
    section(o, "[EngineSound3]", {snd + "shift.wav", "1", "1", "0", "55", "0.6", "1.5", "30", "70"},
            true);
  }
  {
    std::vector<std::string> r;
    for (const std::string& n : driveSoundNames()) r.push_back(snd + n + ".wav");
    section(o, "[DriveSound]", r, true);
  }

  // Cab panel.
  const PanelLayout& L = vf.art.layout;
  // The analog clock: its centre on the painted face, and the minute hand's length.
  section(o, "[Clock]", {num(L.clockX), num(L.clockY), num(L.clockR)});
  section(o, "[Panel]", {img + "panel.png", "0", "0"});
  section(o, "[Panel2]", {img + "panel_tunnel.png", "0", "0"});
  // Prefix test: every lamp whose section starts with "[Lamp_" becomes a section of its own.
  for (const LampArt& l : L.lamps) {
    if (l.section.rfind("[Lamp_", 0) == 0)
      section(o, l.section, {img + l.file, num(l.x), num(l.y)});
  }
  auto meter = [&](const std::string& header, const std::string& file, const Gauge& g, bool withC,
                   bool withSign) {
    // Writes the dial's picture box: the top-left corner is the centre minus the radius, and each
    // side is twice the radius. Centre (200, 150) with radius 60 gives 140, 90, 120, 120, followed
    // by the zero angle and the degrees per unit to six decimals.
    std::vector<std::string> r = {
        img + file,        num(g.cx - g.radius), num(g.cy - g.radius),      num(2 * g.radius),
        num(2 * g.radius), num(g.zeroAngle()),   num(g.degreesPerUnit(), 6)};
    if (withC) r.push_back("0");
    if (withSign) r.push_back("0");
    section(o, header, r, false);
  };
  meter("[Needle_Speed]", "needle_speed.png", L.speed, true, false);
  meter("[Needle_BC]", "needle_bc.png", L.pressure, false, false);
  if (kind == Kind::kKiha) {
    // The diesel's two pipe needles share the third gauge's geometry but use different pictures.
    meter("[Needle_ER]", "needle_third2.png", L.third, false, false);
    meter("[Needle_BP]", "needle_third.png", L.third, false, false);
  }
  meter("[Needle_MR]", "needle_mr.png", L.pressure, false, false);
  if (electric) {
    // The ammeter's zero is at the top of its dial: angle = current × one.
    std::vector<std::string> r = {
        img + "needle_third.png",         num(L.third.cx - L.third.radius),
        num(L.third.cy - L.third.radius), num(2 * L.third.radius),
        num(2 * L.third.radius),          "0",
        num(L.third.degreesPerUnit(), 6), "0"};
    // Written out by hand instead of through meter() so that the angle field is a literal 0. The
    // box is computed as meter() does, and a trailing 0 follows the scale.
    section(o, "[Needle_I]", r, false);
  }
  section(o, "[Lamp_signal]",
          {num(L.cabSigX), num(L.cabSigY), num(L.cabSigW), num(L.cabSigH), img + "cab_signal.png",
           "0", "25", "45", "65", "75", "90", "110", "120"},
          true);
  // The E233's notch strips are the second handle display: they show the brake the protection
  // demands (EB or full service) over the handle's own position, so that a protection brake
  // never shows as "released".
  const std::string strips = kind == Kind::kE233 ? "2]" : "]";
  // The E233 writes [NotchImageP2] and [NotchImageB2], the others [NotchImageP] and [NotchImageB].
  // Both strips share x, width and height.
  section(o, "[NotchImageP" + strips,
          {num(L.notchX), num(L.notchPY), num(L.notchW), num(L.notchH), img + "notch_p.png"});
  section(o, "[NotchImageB" + strips,
          {num(L.notchX), num(L.notchBY), num(L.notchW), num(L.notchH), img + "notch_b.png"});
  if (kind == Kind::kKiha) {
    // The gear strip reuses the notch strips' height.
    section(o, "[GearImageList]",
            {num(L.gearX), num(L.gearY), num(L.gearW), num(L.notchH), img + "gear.png"});
  }
  section(o, "[Digi_Speed]",
          {num(L.digiX), num(L.digiY), num(L.digiW), num(L.digiH), img + "digi_speed.png"});
  {
    // The layout lists the rows in order.
    std::vector<std::string> r;
    // Each [Others] lamp adds three lines: picture, x and y.
    for (const LampArt& l : L.lamps) {
      if (l.section == "[Others]") r.insert(r.end(), {img + l.file, num(l.x), num(l.y)});
    }
    section(o, "[Others]", r, true);
  }
  return o;
}

// Writes one route file. Stop k of the route is route.stops[k], and most positions are frames from
// line.frameAt.
std::vector<std::string> routeLines(const Line& line, const RouteInfo& route,
                                    int stationMovieFrames) {
  std::vector<std::string> o = {"; Railvane demo route: " + route.lineName, ""};
  const int n = static_cast<int>(route.stops.size());
  // Gives the frame of stop k's stopping mark; k must be a valid route index.
  auto stopFrame = [&](int k) { return line.frameAt(line.stations[route.stops[k].station].stopM); };
  // Route index of a line station (-1 when the route does not serve it).
  auto routeIndex = [&](int station) {
    for (int k = 0; k < n; ++k) {
      if (route.stops[k].station == station) return k;
    }
    return -1;
  };
  // Returns the next stopping record after k (trntype 0 marks a stop, as in the station rows), or
  // −1 when none follows.
  auto nextStop = [&](int k) {
    for (int j = k + 1; j < n; ++j) {
      if (route.stops[j].trntype == 0) return j;
    }
    return -1;
  };

  section(o, "[LineName]", {route.lineName});
  section(o, "[LineName2]", {"Lumen " + route.id});
  section(o, "[StartPos]", {num(route.startFrame)});
  section(
      o, "[Staf]",
      {bs("image/staff/timetable_" + route.id + ".png"),
       bs("image/staff/surface_" + route.id + ".jpg"), bs("image/staff/sub_" + route.id + ".png")});
  section(o, "[Friction]", {"0.32"});
  // Needs the route to serve line station 2, because routeIndex(2) feeds stopFrame. The switch
  // window runs 5 frames either side of that stop, so f = 1200 gives 1195 to 1205, and the movie's
  // last frame index is frames − 1.
  if (route.stationMovie && stationMovieFrames > 0) {
    const int k = routeIndex(2);
    const int f = stopFrame(k);
    section(o, "[MovieSwitch]",
            {join({"2", num(f - 5), num(f + 5), kStationMovieName, num(stationMovieFrames - 1),
                   num(k), "0", "150", num(static_cast<int>(kRouteMovieDoors))})},
            true);
  }
  section(o, "[Speed_Signal]", {"0", "25", "45", "65", "120"}, true);
  section(o, "[DataName]", {kVideoName});
  section(o, "[Perspective]", {num(kPerspectiveDepth, 3), num(static_cast<int>(kPerspectiveRise))});
  {
    // The preceding train waits at the second stop and runs three minutes ahead of the
    // timetable; at the last stop it runs on into the last block, beyond the last platform, and
    // stands there (that stop's record never departs; the station rows' section ends put the
    // end of that stretch there). Behind it the last platform's starting signal shows stop, the
    // home signal before it restricting (Y) and the block signal before that caution (YG).
    std::vector<std::string> r = {join({num(stopFrame(1)), num(line.frameAt(line.endM) + 100)})};
    // Row k carries the record index k. Its departure is depTicks less 180 × kTicksPerSecond, and
    // the last record gets kPrecedingTrainStays instead.
    for (int k = 1; k < n; ++k) {
      const long departs =
          k == n - 1 ? kPrecedingTrainStays : route.stops[k].depTicks - 180 * kTicksPerSecond;
      r.push_back(join({num(k), "65", num(departs), "300"}));
    }
    section(o, "[Pre_Train]", r, true);
  }
  section(o, "[OneMan]", {"0", "0"});
  {
    std::vector<std::string> r;
    for (const std::string& f : routeSoundFiles(line)) r.push_back(bs(f));
    section(o, "[SoundData]", r, true);
  }
  {
    // The first row pairs the two signal stop sounds. Then each stopping record k with a later
    // stop j adds a "next" row at k and a "soon" row at j, both for j's station. For trntypes 0,
    // 1, 0, 0, k = 0 announces stop 2, k = 2 announces stop 3, and the last stop adds none.
    std::vector<std::string> r = {join(
        {num(static_cast<int>(kRouteSignalStop)), num(static_cast<int>(kRouteSignalStopFollow))})};
    for (int k = 0; k < n; ++k) {
      const int j = nextStop(k);
      if (j < 0 || route.stops[k].trntype != 0) continue;
      const int st = route.stops[j].station;
      r.push_back(join({num(routeNextSound(st)), "0", num(k), "150", "0"}));
      r.push_back(join({num(routeSoonSound(st)), "1", num(j), "450", "0"}));
    }
    section(o, "[Announce]", r, true);
  }
  {
    // The same vector is cleared and refilled for the second list, and only that second list is
    // closed by "#".
    std::vector<std::string> r;
    for (const std::string& f : calloutFiles()) r.push_back(bs(f));
    section(o, "[KankoSound1]", r, false);
    r.clear();
    for (const std::string& f : signalCalloutFiles()) r.push_back(bs(f));
    section(o, "[KankoSound2]", r, true);
  }
  // The section's first line is a ";" line naming the fields of the row after it.
  section(o, "[Sound]",
          {"; sound, start, end, reference km/h, loop, pitch, volume, pass trigger, fade",
           join({num(static_cast<int>(kRouteTunnel)), num(line.frameAt(line.tunnelFromM)),
                 num(line.frameAt(line.tunnelToM)), "70", "1", "0", "1", "0", "1"})},
          true);
  section(o, "[Doppler]",
          {join({num(static_cast<int>(kRouteCrossingBell)), num(line.frameAt(line.crossingM)),
                 "35000", "0", "0"})},
          true);
  section(o, "[Tunnel]",
          {join({num(line.frameAt(line.tunnelFromM)), num(line.frameAt(line.tunnelToM)), "10"})},
          true);
  section(o, "[TunnelR]", {"1"});
  // The tunnel's roar is damped to 60 % of its level by the speed.
  section(
      o, "[Atten]",
      {join({num(line.frameAt(line.tunnelFromM)), num(line.frameAt(line.tunnelToM)), "0", "60"})},
      true);
  {
    // The section end of each station row ("tail"), which only the preceding train reads: the
    // stop itself, except that the last stop's section runs to where the preceding train stands,
    // and the first row's (read after the last record) beyond the end of the line.
    auto sectionEnd = [&](int k) {
      // k == 0 is tested first, so on a one-stop route the only row ends past the line's end.
      if (k == 0) return line.frameAt(line.endM) + 100;
      if (k == n - 1) return line.frameAt(line.precedingTrainM);
      return stopFrame(k);
    };
    std::vector<std::string> r;
    for (int k = 0; k < n; ++k) {
      const RouteStop& s = route.stops[k];
      const StationSite& st = line.stations[s.station];
      const bool stop = s.trntype == 0;
      const int frame = stopFrame(k);
      // 0 marks a left platform and 1 a right one; the value is written into two fields.
      const int side = st.platformLeft ? 0 : 1;
      // The first row carries the start announcement instead of an arrival sound. The platform
      // sound and the "20" are written only for stopping records.
      r.push_back(join(
          {st.name, num(s.trntype), num(frame), "200",
           num(k == 0 ? static_cast<int>(kRouteStartAnnounce) : routeArrivalSound(s.station)),
           num(static_cast<int>(kRouteMelody)), num(stop ? static_cast<int>(kRoutePlatform) : 0),
           num(s.depTicks), "95", stop ? "20" : "0", num(side), "0", "0", num(side), "100",
           num(sectionEnd(k)), num(route.percent)}));
    }
    section(o, "[Station]", r, true);
  }
  {
    std::vector<std::string> sig, chain;
    double previousM = 0;
    for (const SignalSite& s : line.signalSites) {
      // previousM carries the previous signal's position in list order, so the sites are taken in
      // rising position. With signals at 1000 m and 1150 m, the second comes into view from max(0,
      // 900, 1005) = 1005 m, and its alarm sits at 700 m.
      const int show = line.frameAt(s.posM);
      // In view from 250 m before it, but never together with the signal before it: of two
      // signals in view the program shows the farther one.
      const int from = line.frameAt(std::max({0.0, s.posM - 250, previousM + 5}));
      previousM = s.posM;
      const int alarm = line.frameAt(std::max(0.0, s.posM - 450));
      // A starting signal waits for the departure of a train that stops there; a train that
      // passes the station finds it clear.
      int hold = s.role == SignalRole::kStarting ? routeIndex(s.station) : -1;
      // A starting signal is not held when its station is not served (−1) or the train passes it.
      // A held signal writes "3" first and its stop record index later; the others write 0 in both
      // fields.
      if (hold >= 0 && route.stops[hold].trntype != 0) hold = -1;
      // Plate 1 is for starting signals, 2 for block signals and 3 for any other role. The callout
      // index is one less than the plate.
      const int plate = s.role == SignalRole::kStarting ? 1 : s.role == SignalRole::kBlock ? 2 : 3;
      const int callout = plate - 1;
      sig.push_back(join({hold >= 0 ? "3" : "0",
                          num(plate),
                          num(callout),
                          "4",
                          num(from),
                          num(show),
                          num(alarm),
                          num(std::max(from, show - 20)),
                          "0",
                          "0",
                          "0",
                          num(std::max(hold, 0)),
                          "0",
                          "0",
                          "0",
                          "0",
                          "0",
                          "0",
                          "0",
                          "0",
                          "0",
                          "92",
                          "0",
                          "0",
                          "0"}));
      // Each signal gets one chain row, so [Signal2] lines up with [Signal] row for row.
      chain.push_back("2234422344");
    }
    section(o, "[Signal]", sig, true);
    section(o, "[Signal2]", chain, true);
  }
  {
    std::vector<std::string> r;
    for (const Zone& z : line.slopes) {
      // Slope values are truncated to int before writing.
      r.push_back(join(
          {num(static_cast<int>(z.value)), num(line.frameAt(z.fromM)), num(line.frameAt(z.toM))}));
    }
    section(o, "[Slope]", r, true);
  }
  {
    std::vector<std::string> r;
    for (double w : line.whistleSigns) {
      // Each whistle sign is shown from 150 m before its position up to the position.
      r.push_back(join({"1", num(line.frameAt(w - 150)), num(line.frameAt(w)), "0"}));
    }
    section(o, "[Sign]", r, true);
  }
  {
    // The starting signal of a station the train stops at: after its aspect the time against
    // the departure time, except when it shows stop.
    std::vector<std::string> r;
    for (size_t i = 0; i < line.signalSites.size(); ++i) {
      const SignalSite& s = line.signalSites[i];
      // i is the signal's row in [Signal], which has one row per site in the same order. The last
      // stop and any passed station get no row.
      const int k = s.role == SignalRole::kStarting ? routeIndex(s.station) : -1;
      if (k < 0 || k + 1 >= n || route.stops[k].trntype != 0) continue;
      r.push_back(join({num(static_cast<int>(i)), "1", num(route.stops[k].depTicks), "1"}));
    }
    section(o, "[SignalKanko]", r, true);
  }
  {
    // Arrival at each stop after the first: the time against the timetable. First notch after
    // each stop: "出発進行" and the time against the departure time.
    std::vector<std::string> r;
    // Arrival rows (type 0) cover every stop after the first, and departure rows (type 3) every
    // stop but the last. Only stopping records count in both.
    for (int k = 1; k < n; ++k) {
      if (route.stops[k].trntype == 0)
        r.push_back(join({num(k), "0", num(route.stops[k].arrTicks)}));
    }
    for (int k = 0; k + 1 < n; ++k) {
      if (route.stops[k].trntype == 0)
        r.push_back(join({num(k), "3", num(route.stops[k].depTicks)}));
    }
    section(o, "[StationKanko]", r, true);
  }
  {
    std::vector<std::string> r;
    int pattern = 1;
    // Pattern numbers go 1, 3, 5 and so on, and each row names pattern and pattern + 1, so two
    // limits give (1, 2) and (3, 4).
    for (const Zone& z : line.limits) {
      r.push_back(join({num(static_cast<int>(z.value)), num(pattern), "1",
                        num(line.frameAt(z.fromM)), num(line.frameAt(z.toM)), num(pattern + 1)}));
      pattern += 2;
    }
    section(o, "[SpeedLimit]", r, true);
  }
  section(o, "[MaxSpeedCheck]", {"0"});
  {
    // A point speed check 50 m into each limit: faster than the limit + 10 km/h there brings
    // the bell with its time run out, then the emergency brake. Fields: check speed, trigger
    // speed, frame, signal row (0: none).
    std::vector<std::string> r;
    for (const Zone& z : line.limits) {
      // A 60 km/h zone gives 60, 70, the frame 50 m into the zone, and 0.
      r.push_back(join({num(static_cast<int>(z.value)), num(static_cast<int>(z.value) + 10),
                        num(line.frameAt(z.fromM + 50)), "0"}));
    }
    section(o, "[SpeedCheck1]", r, true);
  }
  {
    // A check section over each limit's whole stretch: faster than the limit + 5 km/h anywhere
    // in it holds the train back with the maximum service brake, so that running on too fast
    // after the point check is stopped too. The cab indicator shows the section's speed.
    // Fields: limit, (unused), from frame, to frame.
    std::vector<std::string> r;
    for (const Zone& z : line.limits) {
      // Here a 60 km/h zone becomes 65, checked from the zone's start to its end.
      r.push_back(join({num(static_cast<int>(z.value) + 5), "0", num(line.frameAt(z.fromM)),
                        num(line.frameAt(z.toM))}));
    }
    section(o, "[SpeedCheck3]", r, true);
  }
  section(o, "[SignImageList]",
          {bs("image/route/teimoku.png,64"), bs("image/route/stopline_s.png,4"),
           bs("image/route/stopline_m.png,4"), bs("image/route/stopline_e.png,4"),
           bs("image/route/slope.png,64"), bs("image/route/limit.png,64"),
           bs("image/route/remain.png,40"), bs("image/route/cross.png,64"),
           bs("image/route/other.png,64")});
  section(o, "[SignalImageList]",
          {bs("16,16,40,90,image/route/signal.png"), bs("40,40,image/route/signal_s.png"),
           bs("32,32,image/route/signal_l.png"), bs("32,32,image/route/signal_r.png")});
  {
    std::vector<std::string> r;
    for (const std::string& f : otherCalloutFiles()) r.push_back(bs(f));
    section(o, "[OtherKanko]", r, true);
    r.clear();
    for (const std::string& f : limitCalloutFiles()) r.push_back(bs(f));
    section(o, "[LimitKanko]", r, true);
  }
  {
    std::vector<std::string> r;
    for (const SpeedRow& s : line.rows) {
      // Rows are copied from line.rows, with the speeds at two decimals.
      r.push_back(join({num(s.fromFrame), num(s.toFrame), num(s.fromSpeed, 2), num(s.toSpeed, 2)}));
    }
    section(o, "[SpeedUnit]", r, true);
  }
  {
    // A road traffic signal for the train at the level crossing: green 30 s, yellow 3 s, red
    // 20 s (the train must wait at the stop line 20 m before the crossing). Pictures: 1 green,
    // 2 yellow, 3 red, 4 and 5 the repeater's go and stop.
    const double stop = line.crossingM - 20;
    // The first three values are the frames of the stop line, 250 m before it and 5 m past it.
    std::vector<std::string> f = {num(line.frameAt(stop)), num(line.frameAt(stop - 250)),
                                  num(line.frameAt(stop + 5))};
    // Each row holds a picture, a duration and a third value. The durations are in tenths of a
    // second (300, 30 and 200 for the 30 s, 3 s and 20 s above), and the last three red rows last
    // zero.
    const int phases[6][3] = {{1, 300, 0}, {2, 30, 1}, {3, 200, 1},
                              {3, 0, 1},   {3, 0, 1},  {3, 0, 1}};
    for (const auto& ph : phases) {
      for (int v : ph) f.push_back(num(v));
    }
    for (const std::string& v : {num(line.frameAt(stop - 200)), num(line.frameAt(stop + 25)),
                                 std::string("4"), std::string("5"), std::string("0")}) {
      f.push_back(v);
    }
    std::string row;
    // join() takes only a braced list, so the 26 values are comma-joined by hand into one row.
    for (const std::string& v : f) row += (row.empty() ? "" : ",") + v;
    section(o, "[TrafficSignal]", {row}, true);
    section(o, "[TrafficSignalImageList]",
            {bs("image/route/traffic_off.png"), bs("image/route/traffic_green.png"),
             bs("image/route/traffic_yellow.png"), bs("image/route/traffic_red.png"),
             bs("image/route/traffic_go.png"), bs("image/route/traffic_stop.png")},
            true);
  }
  // The crossing section runs from 300 m before the crossing to 10 m past it, and the animation
  // below uses the same two frames.
  section(o, "[Cross]",
          {join({"1", "25", num(line.frameAt(line.crossingM - 300)),
                 num(line.frameAt(line.crossingM + 10)), "0"})},
          true);
  // The crossing's warning lamps flash in the animation beside the line while it is near: the
  // animation steps through 14 pictures, alternating the two of the list.
  {
    std::vector<std::string> list;
    // k % 2 alternates anim_crossing0 and anim_crossing1 over the 14 entries.
    for (int k = 0; k < 14; ++k)
      list.push_back(bs("image/route/anim_crossing" + num(k % 2) + ".png"));
    section(o, "[AnimImageList]", list, true);
    section(o, "[Anim]",
            {join({num(line.frameAt(line.crossingM - 300)), num(line.frameAt(line.crossingM + 10)),
                   "3", "0"})},
            true);
  }
  {
    // Time checks halfway between stops, with the scheduled passing time.
    std::vector<std::string> r;
    // Stops at 1000 m and 2000 m give a check from 1400 m to 1600 m. The time is the mean of the
    // departure and the next arrival, truncated by long division.
    for (int k = 0; k + 1 < n; ++k) {
      const double a = line.stations[route.stops[k].station].stopM;
      const double b = line.stations[route.stops[k + 1].station].stopM;
      const double mid = (a + b) / 2;
      const long t = (route.stops[k].depTicks + route.stops[k + 1].arrTicks) / 2;
      r.push_back(join({num(line.frameAt(mid - 100)), num(line.frameAt(mid + 100)), num(t)}));
    }
    section(o, "[Time]", r, true);
  }
  {
    std::vector<std::string> r;
    for (double s : line.switches) r.push_back(join({num(line.frameAt(s)), "0"}));
    section(o, "[Switch]", r, true);
  }
  return o;
}

// Builds the read-me as one HTML string: Japanese instructions with the station and scenario
// lists, then an English part.
std::string readmeHtml(const Line& line, const std::vector<RouteInfo>& routes) {
  // Menu items and buttons are named in 「」 exactly as the driving window shows them.
  const std::string pause = std::string("「") + kPauseCaption + "」";
  const std::string resume = std::string("「") + kResumeCaption + "」";
  std::string evening;
  // Evening scenarios are those whose id starts with "down" (rfind at 0 is a prefix test), and
  // their files are listed with ", ". With none, the English sentence shows empty parentheses.
  for (const RouteInfo& r : routes) {
    if (r.id.rfind("down", 0) != 0) continue;
    if (!evening.empty()) evening += ", ";
    evening += r.file;
  }
  // Adjacent literals merge into one, so the first + meets pause, a std::string, and every later +
  // then works on a std::string.
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Railvane デモ路線 ルーメン線</title>\n"
      "<style>body{font-family:sans-serif;max-width:760px;margin:2em auto;line-height:1.6}"
      "table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 8px}</style>\n"
      "</head>\n<body>\n<h1>鉄道運転シミュレータ — ルーメン線</h1>\n"
      "<p>このシナリオは Railvane "
      "に付属するデモです。映像・画像・音声はすべてプログラムで合成したものです。</p>\n"
      "<h2>運転のしかた</h2>\n<ol>\n"
      "<li>オープニング映像とタイトル画面をクリックし、路線を選んでから列車を選びます。"
      "路線や列車のボタンを右クリックすると、任意の車両ファイル (例: dc\\train_kiha.dat) "
      "を選べます。</li>\n"
      "<li>運転画面が開くと運転が始まります。列車は最初の駅に停車中で、ドアは開いており、"
      "ブレーキは非常位置、逆転ハンドルは前進です。</li>\n"
      "<li>メニューバーの先頭の" +
      pause + "で運転を一時停止します。一時停止中はその項目が" + resume +
      "になり、それを選ぶか運転画面をクリックすると再開します。</li>\n"
      "<li>発車時刻になると発車メロディが鳴り、車掌がドアを閉めます。出発信号が進行を示したら、"
      "ブレーキを緩めて力行します。</li>\n"
      "<li>信号と制限速度 (トンネル手前から 60 km/h) を守り、停車駅では停止位置目標に合わせて"
      "止めます。</li>\n"
      "<li>「表示」メニューで「喚呼なし」「解説なし」「停止位置ラインを表示しない」「視覚効果OFF」"
      "「文字表示モード切り替え」を切り替えられます。</li>\n"
      "<li>運転画面の下の「戻る」ボタンで運転を終えてタイトル画面に戻ります。</li>\n"
      "</ol>\n<h2>主なキー</h2>\n<table>\n"
      "<tr><th>キー</th><th>操作</th></tr>\n"
      "<tr><td>f / n / b</td><td>逆転ハンドル 前進 / 中立 / 後退 (停車中)</td></tr>\n"
      "<tr><td>z / a</td><td>ワンハンドル: 力行側 / ブレーキ側。ツーハンドル: 力行ノッチ 上げ / "
      "下げ</td></tr>\n"
      "<tr><td>, / . / /</td><td>ツーハンドル: ブレーキ 緩め / 込め / 非常</td></tr>\n"
      "<tr><td>q, 0</td><td>非常ブレーキ</td></tr>\n"
      "<tr><td>8 / 2 / 5</td><td>テンキー: 力行側 / ブレーキ側 / 全て切</td></tr>\n"
      "<tr><td>3 / 6 / 9</td><td>警笛</td></tr>\n"
      "<tr><td>スペース / r</td><td>ATS 確認 / 復帰</td></tr>\n"
      "<tr><td>Enter</td><td>喚呼</td></tr>\n"
      "</table>\n<h2>コントローラ</h2>\n<ul>\n"
      "<li>「コントローラ」メニューでゲームコントローラの種類を選びます: "
      "「Windows用電車でGO! コントローラ」「PS用電車でGO! コントローラ」「三鶯重工 OHC-PC01」。"
      "「標準/RVマスコン」ではゲームコントローラを読みません。運転中に抜き差ししても"
      "そのまま使えます。</li>\n"
      "<li>「デバッグオプション」でスティックの値をタイトルバーに表示します。</li>\n"
      "<li>シリアルポートのマスコンは「RVマスコン（設定）」でポート (/dev/ttyUSB0 など) と"
      "通信条件を選び、「RVマスコン（接続）」で接続・切断します。1メッセージは5文字のコードと "
      "CR です。このパックのコード (mascon.dat): " +
      masconTable() + "</li>\n</ul>\n<h2>駅</h2>\n<ul>\n";
  // Each stop position is truncated to whole metres.
  for (const StationSite& s : line.stations) {
    h += "<li>" + s.name + " (" + s.roman + ") — " + std::to_string(static_cast<int>(s.stopM)) +
         " m</li>\n";
  }
  h += "</ul>\n<h2>シナリオ</h2>\n<ul>\n";
  // One entry per route, giving its file and its line name.
  for (const RouteInfo& r : routes) h += "<li>" + r.file + ": " + r.lineName + "</li>\n";
  h += "</ul>\n<hr>\n<h2>English</h2>\n"
       "<p>This is the demo scenario that ships with Railvane: the Lumen line, five stations over "
       "about 5 km with a level crossing and a tunnel. Every picture, video and sound of it was "
       "synthesised by the pack generator.</p>\n<ol>\n"
       "<li>Click the opening movie and the title picture, choose a route, then a train "
       "(right-click a route or train button to pick any vehicle file, for example the diesel "
       "railcar dc\\train_kiha.dat).</li>\n"
       "<li>The run starts as soon as the driving window opens, at the first station with the "
       "doors open, the brake in emergency and the reverser forward.</li>\n"
       "<li>The first item of the menu bar, " +
       pause + " (pause), pauses the run; while paused it reads " + resume +
       " (resume): choose it, or click the view, to drive on.</li>\n"
       "<li>At departure time the melody plays and the conductor closes the doors. When the "
       "starting signal clears, release the brake and apply power.</li>\n"
       "<li>Obey the signals and the 60 km/h limit around the tunnel, and stop at the stop "
       "marker of each station.</li>\n"
       "<li>The 「表示」 (display) menu switches the call-outs, the explanations, the stop "
       "lines, the visual effects and the text labels.</li>\n"
       "<li>The 「戻る」 (back) button under the view ends the run and returns to the title "
       "window.</li>\n</ol>\n"
       "<p>Keys: f/n/b reverser (standing only); z/a power and brake (one handle) or power "
       "up/down (two handles); , . / brake release, apply, emergency (two handles); q or 0 "
       "emergency brake; numeric pad 8/2/5 power, brake, neutral; 3/6/9 horns; space confirms "
       "the train protection bell and r resets it; Enter makes the driver's call-out.</p>\n"
       "<p>Controllers: the 「コントローラ」 (controller) menu chooses the kind of game "
       "controller that is read (the first one attached; it may be plugged in or out while "
       "driving); 「標準/RVマスコン」 reads none, and 「デバッグオプション」 shows the stick in "
       "the title bar. A master controller on a serial port is set up with 「RVマスコン（設定）」 "
       "(port such as /dev/ttyUSB0, 9600 baud 8N1 by default) and connected or disconnected "
       "with 「RVマスコン（接続）」; it sends the five-character codes of mascon.dat, each ended "
       "by a carriage return.</p>\n"
       "<p>The two evening scenarios (" +
       evening +
       ") run over the same film of the line as the morning ones.</p>\n"
       "</body>\n</html>\n";
  return h;
}

}  // namespace demo
