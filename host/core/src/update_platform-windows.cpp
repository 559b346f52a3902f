// The update target of the Windows build: platform key windows-x86_64, and
// the installer kind "nsis" (the setup program taking /P /UPDATE /R /ARGS).
#include "yazvil/update_platform.h"

namespace yazvil {

const UpdateTarget& runningUpdateTarget() { return kWindowsTarget; }

}  // namespace yazvil
