// The HTTP service: requests the page may not make itself, to the feedback
// host over HTTPS only, run side by side on the transfer engine, so that
// requests the page leaves waiting hold up neither each other nor a worker.
// A page cancels one by naming it: fetch carries a `cancelId` of the page's
// choosing, and cancelFetch with the same id stops the transfer, which then
// fails with "request cancelled". The id is free again once it is answered.
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "service_groups.h"
#include "yazvil/app_info.h"
#include "yazvil/arguments.h"
#include "yazvil/http_fetch.h"

namespace yazvil {
namespace {

// The fetches that can be cancelled, by the page's id. Handlers add on the
// main thread; a transfer removes its own entry on the engine's thread.
class Cancellations {
 public:
  using Flag = std::shared_ptr<std::atomic<bool>>;

  Flag add(const std::string& id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    if (id.empty()) return flag;
    std::lock_guard lock(mutex_);
    if (!running_.emplace(id, flag).second) throw ArgumentError("a request with cancelId " + id + " is running");
    return flag;
  }
  void remove(const std::string& id, const Flag& flag) {
    std::lock_guard lock(mutex_);
    if (const auto it = running_.find(id); it != running_.end() && it->second == flag) running_.erase(it);
  }
  bool cancel(const std::string& id) {
    std::lock_guard lock(mutex_);
    const auto it = running_.find(id);
    if (it == running_.end()) return false;
    it->second->store(true);
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Flag> running_;
};

std::string cancelIdOf(const nlohmann::json& args) {
  const auto it = args.find("cancelId");
  if (it == args.end() || it->is_null()) return "";
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  throw ArgumentError("cancelId must be text or an integer");
}

}  // namespace

ServiceGroup httpService(Background& background, TransferEngine& transfers, const NetworkSettings& settings) {
  std::vector<UrlPattern> patterns;
  if (!settings.feedbackHost.empty()) patterns.emplace_back("https://" + settings.feedbackHost + "/*");
  auto cancellations = std::make_shared<Cancellations>();
  const HttpOptions options{settings.caFile, ""};
  const std::string userAgent = app::userAgent();

  Handler fetch = [&background, &transfers, cancellations, options, userAgent](
                     const nlohmann::json& args, const std::shared_ptr<Responder>& responder) {
    // The dispatcher has put the checked form of the address in its place.
    auto request = fetchRequest(args, stringArg(args, "url"), userAgent);
    const auto id = cancelIdOf(args);
    auto flag = cancellations->add(id);
    auto reply = background.replyFor(responder);
    transfers.start(options, std::move(request), {[flag] { return flag->load(); }, {}},
                    [reply, cancellations, id, flag](HttpResponse response, std::exception_ptr failure) {
                      // Before the answer is posted, so the page may use the id again the
                      // moment it has its answer.
                      cancellations->remove(id, flag);
                      try {
                        if (failure) std::rethrow_exception(failure);
                        reply->succeed(fetchResponse(response));
                      } catch (const std::exception& e) {
                        reply->fail(e.what());
                      } catch (...) {
                        reply->fail("unknown error");
                      }
                    });
  };
  Handler cancel = [cancellations, &transfers](const nlohmann::json& args,
                                               const std::shared_ptr<Responder>& responder) {
    const auto id = cancelIdOf(args);
    if (id.empty()) throw ArgumentError("missing argument cancelId");
    const bool found = cancellations->cancel(id);
    if (found) transfers.wake();
    responder->succeed(found);
  };
  // The page learns where its feedback goes from here, so the build's
  // setting stays the one source; null when none is set.
  Handler host = [feedbackHost = settings.feedbackHost](const nlohmann::json&,
                                                        const std::shared_ptr<Responder>& responder) {
    responder->succeed(feedbackHost.empty() ? nlohmann::json(nullptr) : nlohmann::json(feedbackHost));
  };
  return {{{"fetch", Scope::addresses("url", std::move(patterns)), std::move(fetch)},
           {"cancelFetch", Scope::none(), std::move(cancel)},
           {"feedbackHost", Scope::none(), std::move(host)}},
          {}};
}

}  // namespace yazvil
