/*
 * Checks the desktop start-up pieces. These are parseDesktopArgs reading the command line into an
 * action, a root folder, a decoder choice and the arguments left for Qt; the usage text naming
 * each option; and the installed Qt translations giving Japanese standard texts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "ui/command_line.h"
#include "ui/translations.h"

namespace rv {
namespace {

// Prepends the program name where argv holds it, so each case lists only the options.
DesktopArgs parse(std::vector<const char*> args) {
  args.insert(args.begin(), "railvane");
  return parseDesktopArgs(static_cast<int>(args.size()), args.data());
}

TEST(DesktopArgs, HelpVersionRootDecoderAndQtOptions) {
  using A = DesktopArgs::Action;
  using D = DecoderChoice;
  struct Case {
    std::vector<const char*> args;
    A action;
    std::string root;
    std::vector<std::string> qt;  // after the program name
    D decoder = D::Auto;
  };
  // --root takes the next argument or an = value, and a missing or empty value is Wrong. A later
  // unknown option does not undo --help, but one seen first makes the result Wrong. Qt options
  // such as -platform, with their value, pass to qtArgs. --decoder accepts only auto or software.
  const Case cases[] = {
      {{}, A::Run, "", {}},
      {{"--root", "/data/pack"}, A::Run, "/data/pack", {}},
      {{"--root=/data/pack"}, A::Run, "/data/pack", {}},
      {{"--help"}, A::Help, "", {}},
      {{"-h"}, A::Help, "", {}},
      {{"--version"}, A::Version, "", {}},
      {{"--root", "x", "--version"}, A::Version, "x", {}},
      {{"--help", "--bogus"}, A::Help, "", {}},
      {{"-platform", "offscreen", "--root", "p"}, A::Run, "p", {"-platform", "offscreen"}},
      {{"--style=fusion", "-reverse"}, A::Run, "", {"--style=fusion", "-reverse"}},
      {{"--bogus"}, A::Wrong, "", {}},
      {{"--bogus", "--help"}, A::Wrong, "", {}},
      {{"pack"}, A::Wrong, "", {}},
      {{"--root"}, A::Wrong, "", {}},
      {{"--root="}, A::Wrong, "", {}},
      {{"-style"}, A::Wrong, "", {}},
      {{"-"}, A::Wrong, "", {}},
      {{"--decoder", "software"}, A::Run, "", {}, D::Software},
      {{"--decoder=software", "--root", "p"}, A::Run, "p", {}, D::Software},
      {{"--decoder", "auto"}, A::Run, "", {}, D::Auto},
      {{"--decoder", "vaapi"}, A::Wrong, "", {}},
      {{"--decoder"}, A::Wrong, "", {}},
      {{"--decoder="}, A::Wrong, "", {}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.args) name += std::string(a) + " ";
    const DesktopArgs got = parse(c.args);
    EXPECT_EQ(got.action, c.action) << name;
    // For Wrong only a nonempty error is required; the other fields go unchecked.
    if (c.action == A::Wrong) {
      EXPECT_FALSE(got.error.empty()) << name;
      continue;
    }
    EXPECT_EQ(got.root, c.root) << name;
    EXPECT_EQ(got.decoder, c.decoder) << name;
    // The expected qtArgs start with the program name, followed by the case's Qt options.
    std::vector<std::string> qt = {"railvane"};
    qt.insert(qt.end(), c.qt.begin(), c.qt.end());
    EXPECT_EQ(got.qtArgs, qt) << name;
  }
}

TEST(DesktopArgs, TheHelpNamesEveryOption) {
  const std::string help = desktopUsage();
  for (const char* word :
       {"--root DIR", "--decoder auto|software", "--help", "--version", "RAILVANE_TRACE", "64"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

TEST(QtTranslations, StandardButtonsSpeakJapanese) {
  // Installs the translations on the running application, after which a Cancel button and
  // QFileDialog's Open must read in Japanese.
  ASSERT_TRUE(installQtTranslations(*qApp));
  QMessageBox box(QMessageBox::Question, "t", "終了しますか？",
                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "キャンセル");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open").toStdString(), "開く");
}

}  // namespace
}  // namespace rv
