// The update target of the Linux build: platform key linux-x86_64, and the
// installer kind "run" (an installer program taking /P /UPDATE /R /ARGS).
#include "yazvil/update_platform.h"

namespace yazvil {

const UpdateTarget& runningUpdateTarget() { return kLinuxTarget; }

}  // namespace yazvil
