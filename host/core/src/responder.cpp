// The one-outcome rule of a request's answer.
#include "yazvil/responder.h"

#include "yazvil/bridge.h"

namespace yazvil {

// Delivers at most one outcome per request: succeed and fail set finished_ before sending, so
// later calls, even from within the send, do nothing, and events stop too.
void Responder::succeed(const nlohmann::json& value) {
  if (finished_) return;
  finished_ = true;
  sendOutcome(encodeResult(value));
}

void Responder::fail(std::string_view message) {
  if (finished_) return;
  finished_ = true;
  sendOutcome(encodeFailure(message));
}

void Responder::event(const nlohmann::json& payload) {
  if (finished_) return;
  sendEvent(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace yazvil
