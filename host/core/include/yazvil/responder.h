// The answer to one bridge request: exactly one result or failure, and
// events only before it. A late or second outcome, and an event after the
// outcome, are dropped. A responder belongs to the main thread; work on a
// worker reaches it through a WorkerReply (yazvil/workers.h).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace yazvil {

class Responder {
 public:
  virtual ~Responder() = default;
  void succeed(const nlohmann::json& value);
  void fail(std::string_view message);
  void event(const nlohmann::json& payload);
  bool finished() const { return finished_; }
  // The bridge's id of the request, once decoded; events are addressed by it.
  std::int64_t requestId() const { return requestId_; }
  void setRequestId(std::int64_t id) { requestId_ = id; }

 protected:
  virtual void sendOutcome(const std::string& json) = 0;
  virtual void sendEvent(const std::string& json) = 0;

 private:
  bool finished_ = false;
  std::int64_t requestId_ = 0;
};

}  // namespace yazvil
