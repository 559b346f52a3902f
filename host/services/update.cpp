// The update service: check, download and install a signed update, and
// release the descriptors a check hands out. The grants are in place; the
// handlers come with the update client, which runs on the workers
// (yazvil/workers.h). download and install are granted alone too, though
// the page only uses downloadAndInstall.
#include "service_groups.h"

namespace yazvil {

ServiceGroup updateService() {
  ServiceGroup group;
  for (const char* name : {"check", "download", "install", "downloadAndInstall", "close"}) {
    group.operations.push_back({name, Scope::none(), nullptr});
  }
  return group;
}

}  // namespace yazvil
