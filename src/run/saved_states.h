// The three saved driving states of the Save menu: their captions, saving one and restoring
// one. A saved state is one line of seven fields (route file, current station, speed, video
// frame, clock, position, preceding train frame) with a title naming the stretch of line where
// it was taken, kept in the per-user store under the options' key.
#pragma once

#include <array>
#include <string>

namespace rv {

class DrivingSession;
class KeyValueStore;
struct DrivingState;

inline constexpr int kSaveSlots = 3;

// The captions and enabled states of the restore and save submenus.
struct SlotMenu {
  std::array<std::string, kSaveSlots> loadCaption, saveCaption;
  std::array<bool, kSaveSlots> loadEnabled{};  // the save items are always enabled
};

// Reads the slots when the Save menu opens. A slot is restorable whenever its state line is not
// empty; its caption is its title, or the saved route file when the title is empty (a state
// saved before the first station); an empty slot shows "No Data".
SlotMenu describeSaveSlots(KeyValueStore& store);

// The title of a state saved now: "[LineName2]（this station～next station）", empty before
// the first station.
std::string savedStateTitle(const DrivingState& st);
// The saved line of the state now.
std::string savedStateLine(const DrivingState& st);

// Saves into slot 1 ... 3 and says whether it worked.
void saveToSlot(DrivingSession& s, int slot);
// Restores from slot 1 ... 3; a slot that is empty, from another route or out of this route's
// and vehicle's range (its station, frame, speed, position or clock) is refused with a message
// naming the values at fault, and nothing changes.
void restoreFromSlot(DrivingSession& s, int slot);

// Tells the video source the frames a jump may land on, most likely first: the frame the run
// starts at, the states saved on this route and the Move menu's stations. A source with a
// decoder thread decodes them beforehand, so that Move and restore show their place at once.
void expectJumps(DrivingSession& s);

}  // namespace rv
