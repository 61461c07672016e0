// The per-user runtime folder that Qt asks for (XDG_RUNTIME_DIR). A desktop login sets it;
// ssh logins, containers and build machines often do not, and Qt then warns on standard error
// before using a folder of its own. The program makes that folder itself, quietly.
#pragma once

#include <string>

namespace rv {

// When XDG_RUNTIME_DIR is not set (or empty), sets it to a private folder as Qt would choose
// one: <TMPDIR or /tmp>/runtime-<user>, made with mode 0700 when absent and tightened to 0700
// when it is ours and looser; when that folder is not usable (not a folder, or not ours) a
// fresh private folder <TMPDIR or /tmp>/railvane-runtime-XXXXXX. A TMPDIR that is no folder is
// passed over for /tmp. Returns the folder in use, or empty when none could be made (Qt then
// warns as usual). Call it before the application object.
std::string ensureRuntimeDir();

}  // namespace rv
