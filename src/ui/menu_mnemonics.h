// Keyboard mnemonics ("&S" in "一時停止(&S)") of the menus of one menu bar: captions come from
// the program and from the settings file, and two menus must never answer the same Alt key.
#pragma once

#include <QAction>
#include <QList>

namespace rv {

// Walks the actions in order; an action whose mnemonic letter an earlier one already uses gets
// the first free letter, taken from its own caption when it has one, otherwise A ... Z: a
// caption ending in "(&X)" keeps that form with the new letter, any other gets the "&" before
// the letter or "(&X)" appended. Captions without a mnemonic are left as they are.
void makeMnemonicsUnique(const QList<QAction*>& actions);

}  // namespace rv
