// The storage service: whether the learner's progress can be saved. The web
// view never tells the page that a write of its storage failed, so the UI
// asks once at start and shows a lasting notice when the answer is no. The
// check syncs a file to disk, so it runs on a worker.
#include "service_groups.h"
#include "yazvil/storage_check.h"

namespace yazvil {
namespace {

// Room for a few saves of the whole document and the storage's own journal.
constexpr std::uint64_t kMinFreeBytes = 2 << 20;

}  // namespace

ServiceGroup storageService(Background& background, std::vector<std::filesystem::path> folders) {
  return {{{"storageStatus", Scope::none(),
            [&background, folders = std::move(folders)](const nlohmann::json&, const std::shared_ptr<Responder>& r) {
              background.run(r, [folders](WorkerReply& reply) {
                reply.succeed(checkStorage(folders, kMinFreeBytes).toJson());
              });
            }}},
          {}};
}

}  // namespace yazvil
