// The pack chooser: started without --root outside a pack folder, the program lists the scenario
// packs the user has (the demo that comes with it, the folders under the packs folder, the ones
// opened recently) and opens the one chosen. 「フォルダを開く…」 adds any folder that holds a
// railvane.dat. The choice is remembered in the per-user store.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "data/pack_catalog.h"
#include "platform/store.h"

class QListWidget;
class QPushButton;

namespace rv {

// Where the chooser looks by default: the demo beside the program (installed:
// <prefix>/share/railvane/demo; build tree: build/demo), and
// $XDG_DATA_HOME/Railvane/packs (~/.local/share/Railvane/packs).
std::vector<std::string> defaultDemoFolders(const std::string& programDir);
std::string defaultPacksFolder();

// The store key of the recently opened packs and of the last choice.
inline constexpr char kPacksStoreKey[] = "Software/Railvane/packs";
inline constexpr int kRecentPacks = 8;

// Whether the current folder is a pack: then the program opens it without asking.
bool insidePackFolder();

class PackChooser : public QDialog {
  Q_OBJECT
 public:
  PackChooser(PackSources sources, KeyValueStore& store, QWidget* parent = nullptr);

  // The folder chosen (absolute, ending with "/"); empty until a pack was opened.
  const std::string& chosenFolder() const { return chosen_; }
  // The packs listed, in their order.
  const std::vector<PackEntry>& packs() const { return packs_; }
  // The row selected when the chooser opened: the last choice, else the first pack.
  int currentRow() const;
  void selectRow(int row);

  // Opens the pack of the selected row; a folder that is no valid pack shows the loader's message
  // and the chooser stays open. Returns whether a pack was opened.
  bool openSelected();
  // Opens a folder (as 「フォルダを開く…」 does after its dialog).
  bool openFolder(const std::string& folder);

  // Replaceable for tests: the folder dialog (empty: cancelled) and the message box.
  std::function<std::string()> askFolder;
  std::function<void(const std::string&)> showMessage;

  // The message shown for a folder that is no valid pack, naming the file and line at fault.
  static std::string refusalText(const std::string& folder, const LoadError& error);

 private:
  void fill();
  void remember(const std::string& folder);
  void tell(const std::string& text);

  PackSources sources_;
  KeyValueStore& store_;
  std::vector<PackEntry> packs_;
  std::string chosen_;
  QListWidget* list_ = nullptr;
  QPushButton* open_ = nullptr;
};

// The recently opened packs and the last choice, as stored.
std::vector<std::string> storedRecentPacks(KeyValueStore& store);
std::string storedLastPack(KeyValueStore& store);

}  // namespace rv
