// Scenario packs as a user collects them: folders made on Windows, each with its own
// "railvane.dat". Finding them, naming them and checking that one can be opened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/load_error.h"

namespace rv {

struct PackEntry {
  enum class Source { Demo, Collected, Recent };
  Source source = Source::Recent;
  std::string folder;    // the program folder, ending with "/"
  std::string lineName;  // "[LineName]" of its first route file; the folder's name without one
  std::string picture;   // its title picture (a path), empty when it has none
};

// The pack in a folder: nullopt when the folder has no "railvane.dat".
std::optional<PackEntry> describePack(const std::string& folder);

// The packs in the folders directly under `parent`, by folder name.
std::vector<PackEntry> packsUnder(const std::string& parent);

// Whether a folder opens as a pack: nullopt when its settings file and key map load; otherwise
// the error of the file at fault (file, line and value), as a run would report it.
std::optional<LoadError> checkPack(const std::string& folder);

// Adds a folder at the front of a list of recently opened packs, once, keeping at most `keep`.
std::vector<std::string> withRecent(std::vector<std::string> recent, const std::string& folder,
                                    size_t keep = 8);

// Where the packs a user has are: the demo folders that come with the program (the first that
// holds a pack is listed), the folder under which the user keeps packs, and the folders opened
// recently (newest first).
struct PackSources {
  std::vector<std::string> demoFolders;
  std::string collectedParent;
  std::vector<std::string> recent;
};

// The packs the chooser lists: the demo, then the collected packs, then recent folders that are
// not already listed and still hold a pack. Each folder is listed once.
std::vector<PackEntry> knownPacks(const PackSources& sources);

// The folder as the catalog names it (absolute, lexically normal, ending with "/").
std::string packFolderName(const std::string& folder);

}  // namespace rv
