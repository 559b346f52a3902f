// Wire form of the host bridge. A request is JSON text
//   {"id": <integer>, "op": "<operation>", "args": {...}}
// answered by exactly one outcome, JSON text
//   {"ok": true, "value": <result>}  or  {"ok": false, "error": "<message>"}
// while events for the request travel as the JSON text of their payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace yazvil {

inline constexpr std::size_t kMaxRequestBytes = 1 << 20;
inline constexpr int kMaxRequestDepth = 32;

struct Request {
  std::int64_t id = 0;
  std::string op;
  nlohmann::json args = nlohmann::json::object();
};

struct DecodeError {
  std::string message;
};

std::variant<Request, DecodeError> decodeRequest(std::string_view text);

// False when JSON text nests deeper than `limit`. Checked before parsing any
// outside JSON: writing a parsed value back out recurses per level.
bool nestingWithin(std::string_view text, int limit);

std::string encodeResult(const nlohmann::json& value);
std::string encodeFailure(std::string_view message);

}  // namespace yazvil
