// The interface speaks one language: the words the program's own windows show are Japanese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <filesystem>

#include "fixture_window.h"
#include "platform/memory/memory_store.h"
#include "test_util.h"
#include "ui/aux_windows.h"
#include "ui/pack_chooser.h"
#include "ui/run_report_window.h"
#include "ui/serial_setup_dialog.h"
#include "ui/title_window.h"

namespace rv {
namespace {

// The words of Latin letters (three or more) among the texts a window and its controls show:
// the window's title, labels (their text, or the name of the picture they show), buttons, group
// titles and list choices. Qt's own OK and Cancel buttons are Qt's to translate, folder names
// are the user's, and `skip` controls are not looked at.
std::vector<std::string> latinWords(QWidget* window, const QList<QWidget*>& skip = {}) {
  QStringList texts{window->windowTitle()};
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (skip.contains(w) || qobject_cast<QDialogButtonBox*>(w->parentWidget())) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text() << l->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) texts << g->title();
    if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    }
  }
  std::vector<std::string> words;
  static const QRegularExpression path("\\S*/\\S*");
  static const QRegularExpression latin("[A-Za-z]{3,}");
  for (QString t : texts) {
    t.replace(path, " ");
    for (const auto& m : latin.globalMatch(t)) words.push_back(m.captured().toStdString());
  }
  return words;
}

TEST(InterfaceWords, TheProgramsWindowsSpeakJapanese) {
  test::TempDir dir;
  const auto before = std::filesystem::current_path();
  test::writeSjisLines(dir.file("railvane.dat"), {"[Disp]", "30,1"});
  std::filesystem::current_path(dir.path());
  {
    TitleWindow title;
    title.showMessage = [](const std::string&) {};
    ASSERT_TRUE(title.startRun());
    EXPECT_EQ(latinWords(&title), std::vector<std::string>()) << "title window";
  }
  std::filesystem::current_path(before);

  AuxWindows aux;
  // The value display's captions name the quantities it shows; its title and buttons speak
  // Japanese.
  QList<QWidget*> valueCaptions;
  for (QLabel* l : aux.valueDisplay()->findChildren<QLabel*>()) valueCaptions << l;
  EXPECT_EQ(latinWords(aux.valueDisplay(), valueCaptions), std::vector<std::string>())
      << "value display";
  for (QWidget* w :
       {static_cast<QWidget*>(aux.help()), static_cast<QWidget*>(aux.simpleCab()),
        static_cast<QWidget*>(aux.trainSettings()), static_cast<QWidget*>(aux.overrun())}) {
    const std::vector<std::string> words =
        latinWords(w, {aux.atsGroup()->button(0)->parentWidget()});  // "ATS" is its name
    EXPECT_EQ(words, std::vector<std::string>()) << w->windowTitle().toStdString();
  }
  RunReportWindow report;
  EXPECT_EQ(latinWords(&report), std::vector<std::string>()) << "run report";
  SerialSetupDialog serial{SerialSettings{}};
  EXPECT_EQ(latinWords(&serial), std::vector<std::string>()) << "serial settings";
  MemoryStore store;
  PackChooser chooser({{}, dir.path() + "/packs", {}}, store);
  EXPECT_EQ(latinWords(&chooser), std::vector<std::string>()) << "pack chooser";

  test::FixtureWindow run;
  ASSERT_TRUE(run.create());
  EXPECT_EQ(latinWords(run.window.centralWidget()), std::vector<std::string>()) << "driving window";
}

}  // namespace
}  // namespace rv
