/*
 * Finds scenario packs on disk, names each by the line name of its first title route file (or its
 * folder) and its title picture, and builds the chooser's list from them. Every folder is first
 * put in the catalog's form by packFolderName, so the duplicate tests in knownPacks and withRecent
 * compare names of one form. describePack only checks that "railvane.dat" exists, while checkPack
 * also loads the settings file and the key map and returns the first error.
 */
#include "data/pack_catalog.h"

#include <algorithm>
#include <filesystem>

#include "data/settings.h"
#include "data/text_reader.h"
#include "platform/file_resolve.h"
#include "state/scenario_choice.h"

namespace fs = std::filesystem;

namespace rv {
namespace {

std::string asFolder(const std::string& folder) {
  return packFolderName(folder);
}

// The "[LineName]" of a route file, read as far as that section.
std::string lineNameOf(const std::string& routePath) {
  TextReader r;
  if (!r.open(routePath)) return {};
  while (!r.eof()) {
    r.readLine();
    if (r.headerMatches("[LineName]")) return r.nextText();
  }
  return {};
}

}  // namespace

std::optional<PackEntry> describePack(const std::string& folderIn) {
  const std::string folder = asFolder(folderIn);
  // An empty folder name comes back empty from packFolderName and is never a pack.
  if (folder.empty() || !dataFileExists(folder + "railvane.dat")) return std::nullopt;
  PackEntry p;
  p.folder = folder;
  // Only the first route file that exists is read; if its line name is empty, the folder's name is
  // used.
  for (const char* route : kTitleRouteFiles) {
    if (dataFileExists(folder + route)) {
      p.lineName = lineNameOf(resolveDataPath(folder + route));
      break;
    }
  }
  // The folder ends with "/", so parent_path drops only that separator: "/x/Pack/" gives
  // "/x/Pack", whose filename is "Pack".
  if (p.lineName.empty()) p.lineName = fs::path(folder).parent_path().filename().string();
  for (const char* picture : {"image\\title\\title01.jpg", "image\\title\\title2.jpg"}) {
    if (dataFileExists(folder + picture)) {
      p.picture = resolveDataPath(folder + picture);
      break;
    }
  }
  return p;
}

std::vector<PackEntry> packsUnder(const std::string& parent) {
  std::vector<std::string> folders;
  std::error_code ec;
  // An error while listing ends the listing without a report, so an unreadable parent gives an
  // empty list.
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    // An entry whose type cannot be read counts as no folder.
    if (it->is_directory(ec)) folders.push_back(it->path().string());
  }
  // All paths share the parent, so sorting the full strings sorts by folder name.
  std::sort(folders.begin(), folders.end());
  std::vector<PackEntry> packs;
  for (const auto& f : folders) {
    if (auto p = describePack(f)) packs.push_back(*p);
  }
  return packs;
}

std::optional<LoadError> checkPack(const std::string& folderIn) {
  const std::string folder = asFolder(folderIn);
  if (!dataFileExists(folder + "railvane.dat")) {
    return LoadError{{"このフォルダには railvane.dat がありません"},
                     folder + "railvane.dat",
                     0,
                     "",
                     "not a scenario pack: no railvane.dat"};
  }
  SettingsData settings;
  // The settings file is checked before the key map; the first error found is the one returned.
  if (auto e = loadSettings(folder + "railvane.dat", settings)) return e;
  KeyMap keys;
  if (auto e = loadKeyMap(folder + "mascon.dat", keys)) return e;
  return std::nullopt;
}

std::string packFolderName(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(folder), ec);
  // If the absolute path cannot be formed, the path is used as given.
  if (ec) p = fs::path(folder);
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::vector<PackEntry> knownPacks(const PackSources& sources) {
  std::vector<PackEntry> packs;
  auto listed = [&](const std::string& folder) {
    return std::any_of(packs.begin(), packs.end(),
                       [&](const PackEntry& p) { return p.folder == folder; });
  };
  auto add = [&](std::optional<PackEntry> p, PackEntry::Source source) {
    if (!p || listed(p->folder)) return;
    p->source = source;
    packs.push_back(std::move(*p));
  };
  // Only the first demo folder that holds a pack is listed.
  for (const auto& folder : sources.demoFolders) {
    if (auto p = describePack(folder)) {
      add(p, PackEntry::Source::Demo);
      break;
    }
  }
  if (!sources.collectedParent.empty()) {
    for (auto& p : packsUnder(sources.collectedParent)) add(p, PackEntry::Source::Collected);
  }
  // A recent folder already listed as demo or collected keeps its earlier source.
  for (const auto& folder : sources.recent) add(describePack(folder), PackEntry::Source::Recent);
  return packs;
}

std::vector<std::string> withRecent(std::vector<std::string> recent, const std::string& folder,
                                    size_t keep) {
  const std::string f = asFolder(folder);
  // Only entries already in the catalog's form can match and be removed. For example, {A, B, C}
  // with B added gives {B, A, C}.
  recent.erase(std::remove(recent.begin(), recent.end(), f), recent.end());
  recent.insert(recent.begin(), f);
  if (recent.size() > keep) recent.resize(keep);
  return recent;
}

}  // namespace rv
