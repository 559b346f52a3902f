// The update service: check for a newer version, then download, verify and
// start its installer, and release the descriptors a check hands out. The
// work runs on the workers (yazvil/update_client.h); a started installer
// ends the process through the platform, with no answer to the page.
//
//   check {timeout}            -> null | {rid, currentVersion, version,
//                                         date?, body?, rawJson}
//   downloadAndInstall {rid}   events {event: "Started", data: {contentLength}},
//                              {event: "Progress", data: {chunkLength}},
//                              {event: "Finished", data: null}
//   close {rid}                -> null
// download and install are granted alone too, though the page only uses
// downloadAndInstall; this build offers no handler for them.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "service_groups.h"
#include "yazvil/arguments.h"
#include "yazvil/update_install.h"

namespace yazvil {
namespace {

constexpr int kDefaultCheckTimeoutMs = 30000;
constexpr int kMaxCheckTimeoutMs = 10 * 60 * 1000;

// The descriptors handed to the page. Checks add on a worker; the page's
// requests find and close on the main thread.
class Descriptors {
 public:
  using Offer = std::shared_ptr<const UpdateOffer>;

  std::int64_t add(Offer offer) {
    std::lock_guard lock(mutex_);
    offers_.emplace(++last_, std::move(offer));
    return last_;
  }
  Offer find(std::int64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = offers_.find(id);
    return it == offers_.end() ? nullptr : it->second;
  }
  void close(std::int64_t id) {
    std::lock_guard lock(mutex_);
    offers_.erase(id);
  }

 private:
  std::mutex mutex_;
  std::int64_t last_ = 0;
  std::map<std::int64_t, Offer> offers_;
};

std::int64_t handleOf(const nlohmann::json& args) {
  const auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer()) throw ArgumentError("missing update handle rid");
  return it->get<std::int64_t>();
}

nlohmann::json descriptorJson(std::int64_t id, const UpdateOffer& offer) {
  nlohmann::json out{{"rid", id},
                     {"currentVersion", offer.currentVersion},
                     {"version", offer.version},
                     {"rawJson", offer.rawJson}};
  if (offer.date) out["date"] = *offer.date;
  if (offer.body) out["body"] = *offer.body;
  return out;
}

}  // namespace

ServiceGroup updateService(HostPlatform& platform, Background& background, UpdateConfig config) {
  auto descriptors = std::make_shared<Descriptors>();
  auto settings = std::make_shared<const UpdateConfig>(std::move(config));

  Handler check = [&background, descriptors, settings](const nlohmann::json& args,
                                                      const std::shared_ptr<Responder>& responder) {
    const int timeout = intArg(args, "timeout", kDefaultCheckTimeoutMs);
    if (timeout <= 0 || timeout > kMaxCheckTimeoutMs) throw ArgumentError("timeout out of range");
    background.run(responder, [descriptors, settings, timeout](WorkerReply& reply) {
      auto offer = checkForUpdate(*settings, std::chrono::milliseconds(timeout), [&] { return reply.stopping(); });
      if (!offer) {
        reply.succeed(nullptr);
        return;
      }
      auto shared = std::make_shared<const UpdateOffer>(std::move(*offer));
      const auto id = descriptors->add(shared);
      reply.succeed(descriptorJson(id, *shared));
    });
  };

  // Set while an install runs, and for good once its installer started: a
  // second call would start a second installer over the first.
  auto installing = std::make_shared<std::atomic<bool>>(false);

  Handler downloadAndInstall = [&platform, &background, descriptors, settings, installing](
                                   const nlohmann::json& args, const std::shared_ptr<Responder>& responder) {
    auto offer = descriptors->find(handleOf(args));
    if (!offer) throw ArgumentError("unknown update handle");
    if (installing->exchange(true)) throw UpdateError("an update is already being installed");
    background.run(responder, [&platform, settings, offer, installing](WorkerReply& reply) {
      // Free again before a failure reaches the page, so it may try anew.
      struct Failed {
        std::atomic<bool>& installing;
        bool done = false;
        ~Failed() {
          if (!done) installing = false;
        }
      } failed{*installing};
      DownloadEvents events;
      events.started = [&](std::optional<std::uint64_t> length) {
        reply.event({{"event", "Started"},
                     {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
      };
      events.progress = [&](std::size_t length) {
        reply.event({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
      };
      events.finished = [&] { reply.event({{"event", "Finished"}, {"data", nullptr}}); };
      const auto package = downloadPackage(*settings, *offer, events, [&] { return reply.stopping(); });
      verifyPackage(*settings, *offer, package);
      auto prepared = preparePackage(*settings, *offer, package);
      // A failure here removes the folder with the package in it.
      if (auto error = startInstaller(prepared.installer, prepared.args, prepared.folder.path())) {
        throw UpdateError(*error);
      }
      prepared.folder.keep();
      // The installer has taken over; the program ends at once.
      failed.done = true;
      reply.endProcess([&platform] { platform.exit(0); });
    });
  };

  Handler close = [descriptors](const nlohmann::json& args, const std::shared_ptr<Responder>& responder) {
    descriptors->close(handleOf(args));
    responder->succeed(nullptr);
  };

  ServiceGroup group;
  group.operations.push_back({"check", Scope::none(), std::move(check)});
  group.operations.push_back({"downloadAndInstall", Scope::none(), std::move(downloadAndInstall)});
  group.operations.push_back({"close", Scope::none(), std::move(close)});
  return group;
}

}  // namespace yazvil
