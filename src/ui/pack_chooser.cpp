/*
 * Builds the pack chooser dialog and keeps its choice in the key-value store. fill lists the packs
 * from knownPacks, with a picture per row, and selects the row of the stored last pack. The Open
 * button, an activated row and the folder dialog all end in openFolder. openFolder checks the
 * pack, records it through remember, sets chosen_ and accepts the dialog. Under kPacksStoreKey the
 * store holds "last" and kRecentPacks slots named recent0 onward, which storedRecentPacks and
 * storedLastPack read back.
 */
#include "ui/pack_chooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/file_resolve.h"

namespace rv {
namespace {

constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

std::string recentName(int i) {
  return "recent" + std::to_string(i);
}

QString sourceText(PackEntry::Source source) {
  switch (source) {
    case PackEntry::Source::Demo:
      return "付属のデモ";
    case PackEntry::Source::Collected:
      return "パックのフォルダ";
    case PackEntry::Source::Recent:
      return "最近開いたもの";
  }
  return {};
}

}  // namespace

std::vector<std::string> defaultDemoFolders(const std::string& programDir) {
  const std::filesystem::path dir(programDir);
  // Both candidates are relative to the program's folder, installed layout first. lexically_normal
  // resolves the "..", so "/usr/bin" gives "/usr/share/railvane/demo" and then "/usr/demo".
  return {(dir / ".." / "share" / "railvane" / "demo").lexically_normal().string(),
          (dir / ".." / "demo").lexically_normal().string()};
}

std::string defaultPacksFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // With no data location the result is empty, rather than a path starting at "/Railvane".
  if (data.isEmpty()) return {};
  return (data + "/Railvane/packs").toStdString();
}

bool insidePackFolder() {
  return dataFileExists("railvane.dat");
}

std::vector<std::string> storedRecentPacks(KeyValueStore& store) {
  std::vector<std::string> recent;
  for (int i = 0; i < kRecentPacks; ++i) {
    auto folder = store.readText(kPacksStoreKey, recentName(i));
    // Missing or empty slots are skipped, so the list holds only the stored folders, in slot
    // order. remember writes empty text into the unused slots.
    if (folder && !folder->empty()) recent.push_back(*folder);
  }
  return recent;
}

std::string storedLastPack(KeyValueStore& store) {
  return store.readText(kPacksStoreKey, "last").value_or("");
}

std::string PackChooser::refusalText(const std::string& folder, const LoadError& error) {
  std::string text = folder + " はシナリオパックとして開けません。";
  for (const auto& m : error.messages) text += "\n" + m;
  if (!error.file.empty()) {
    text += "\n\n" + error.file;
    // A line of 0 or less is left out, and only the file is named.
    if (error.line > 0) text += " の " + std::to_string(error.line) + " 行目";
    if (!error.lineText.empty()) text += ": " + error.lineText;
  }
  // The error's detail is for tools, in their language: the messages say what is wrong.
  return text;
}

PackChooser::PackChooser(PackSources sources, KeyValueStore& store, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)), store_(store) {
  setWindowTitle("シナリオパックを選ぶ");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel("運転するシナリオパックを選んでください。"
                 "パックは " +
                 qs(sources_.collectedParent) + " に置くと一覧に出ます。"));
  list_ = new QListWidget;
  list_->setIconSize(QSize(kPictureWidth, kPictureHeight));
  list_->setMinimumSize(560, 360);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  auto* openFolderButton = new QPushButton("フォルダを開く…");
  open_ = new QPushButton("開く");
  open_->setDefault(true);
  auto* quit = new QPushButton("終了");
  buttons->addWidget(openFolderButton);
  buttons->addStretch();
  buttons->addWidget(open_);
  buttons->addWidget(quit);
  layout->addLayout(buttons);

  // The button and an activated row both go through openSelected, so both apply the same row
  // check.
  connect(open_, &QPushButton::clicked, this, [this] { openSelected(); });
  connect(list_, &QListWidget::itemActivated, this, [this] { openSelected(); });
  connect(quit, &QPushButton::clicked, this, &QDialog::reject);
  connect(openFolderButton, &QPushButton::clicked, this, [this] {
    const std::string folder =
        askFolder ? askFolder()
                  : QFileDialog::getExistingDirectory(this, "シナリオパックのフォルダ",
                                                      qs(sources_.collectedParent))
                        .toStdString();
    if (!folder.empty()) openFolder(folder);
  });
  fill();
}

void PackChooser::fill() {
  packs_ = knownPacks(sources_);
  list_->clear();
  const std::string last = storedLastPack(store_);
  // Row 0 is selected unless a pack's folder equals the normalised last choice. If several packs
  // match, the last of them wins.
  int selected = 0;
  for (size_t i = 0; i < packs_.size(); ++i) {
    const PackEntry& p = packs_[i];
    auto* item =
        new QListWidgetItem(qs(p.lineName) + "\n" + qs(p.folder) + "\n" + sourceText(p.source));
    // Packs without a title picture get an empty one, so that every row has the same height.
    QPixmap picture;
    // A picture path that fails to load is treated like no picture.
    if (p.picture.empty() || !picture.load(qs(p.picture))) {
      picture = QPixmap(kPictureWidth, kPictureHeight);
      picture.fill(Qt::transparent);
    }
    item->setIcon(QIcon(picture.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation)));
    list_->addItem(item);
    if (!last.empty() && p.folder == packFolderName(last)) selected = static_cast<int>(i);
  }
  // An empty list gets no current row, and its Open button is disabled.
  if (!packs_.empty()) list_->setCurrentRow(selected);
  open_->setEnabled(!packs_.empty());
}

int PackChooser::currentRow() const {
  return list_->currentRow();
}

void PackChooser::selectRow(int row) {
  list_->setCurrentRow(row);
}

void PackChooser::tell(const std::string& text) {
  if (showMessage) {
    showMessage(text);
    return;
  }
  QMessageBox::warning(this, windowTitle(), qs(text));
}

void PackChooser::remember(const std::string& folder) {
  // withRecent merges the new folder into the stored list, limited to kRecentPacks entries.
  const auto recent = withRecent(storedRecentPacks(store_), folder, kRecentPacks);
  std::vector<std::pair<std::string, StoreValue>> values;
  values.emplace_back("last", packFolderName(folder));
  for (int i = 0; i < kRecentPacks; ++i) {
    // Every slot is written, with empty text past the end of the list, so entries from an earlier,
    // longer list do not linger.
    values.emplace_back(recentName(i),
                        i < static_cast<int>(recent.size()) ? recent[i] : std::string());
  }
  // A failed write reaches the user only when takeFailureReport returns true.
  if (!store_.write(kPacksStoreKey, values) && store_.takeFailureReport()) {
    tell("選んだパックを覚えておけません: " + store_.lastWriteError());
  }
}

bool PackChooser::openFolder(const std::string& folderIn) {
  // The folder is normalised first, so the check, the stored values and chosenFolder all use the
  // same form of it.
  const std::string folder = packFolderName(folderIn);
  if (auto error = checkPack(folder)) {
    tell(refusalText(folder, *error));
    return false;
  }
  // The choice is stored before accept, so the store already holds it when the dialog's caller
  // resumes.
  remember(folder);
  chosen_ = folder;
  accept();
  return true;
}

bool PackChooser::openSelected() {
  const int row = list_->currentRow();
  // No selection gives -1. That row, or any row out of range, opens nothing and returns false.
  if (row < 0 || row >= static_cast<int>(packs_.size())) return false;
  return openFolder(packs_[row].folder);
}

}  // namespace rv
