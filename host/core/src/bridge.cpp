// Decoding requests and encoding outcomes of the bridge, with bounds on size and nesting.
#include "yazvil/bridge.h"

namespace yazvil {

// Turns the text of a bridge request into a Request or a DecodeError, and wraps outcomes as JSON
// text with an "ok" flag. Decoding checks the size first, then the nesting with a flat scan, and
// only then parses, so the parser sees nothing beyond those bounds. The first check that fails
// decides the error returned.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // In "a\"[" the escaped quote does not end the string, so the bracket after it is not
      // counted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // Stray closers may take the depth below zero; the scan does not judge syntax, which is left
      // to the parser.
      --depth;
    }
  }
  return true;
}

std::variant<Request, DecodeError> decodeRequest(std::string_view text) {
  if (text.size() > kMaxRequestBytes) {
    return DecodeError{"request too large (" + std::to_string(text.size()) + " bytes)"};
  }
  if (!nestingWithin(text, kMaxRequestDepth)) return DecodeError{"request nested too deeply"};
  // With exceptions off, a syntax error yields a discarded value, which has to be tested before
  // any other use.
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return DecodeError{"request is not valid JSON"};
  if (!doc.is_object()) return DecodeError{"request is not a JSON object"};
  Request request;
  const auto op = doc.find("op");
  if (op == doc.end() || !op->is_string() || op->get_ref<const std::string&>().empty()) {
    return DecodeError{"request names no operation"};
  }
  request.op = op->get<std::string>();
  if (const auto id = doc.find("id"); id != doc.end()) {
    // A null id is refused here, whereas null args count as absent.
    if (!id->is_number_integer()) return DecodeError{"request id is not an integer"};
    request.id = id->get<std::int64_t>();
  }
  if (const auto args = doc.find("args"); args != doc.end() && !args->is_null()) {
    if (!args->is_object()) return DecodeError{"arguments of " + request.op + " are not a JSON object"};
    request.args = *args;
  }
  return request;
}

std::string encodeResult(const nlohmann::json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // make dump throw.
  return nlohmann::json{{"ok", true}, {"value", value}}.dump(-1, ' ', false,
                                                              nlohmann::json::error_handler_t::replace);
}

std::string encodeFailure(std::string_view message) {
  return nlohmann::json{{"ok", false}, {"error", message}}.dump(-1, ' ', false,
                                                                nlohmann::json::error_handler_t::replace);
}

}  // namespace yazvil
