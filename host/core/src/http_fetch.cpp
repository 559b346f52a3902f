// The page's requests checked and completed the way a browser would.
#include "yazvil/http_fetch.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "yazvil/arguments.h"

namespace yazvil {
namespace {

// Builds an HttpRequest from the JSON arguments of a page's fetch call and turns the response back
// into JSON. Method, headers and body are checked in that order, and the first invalid one throws
// ArgumentError. Headers a page may not set are left out without an error. Defaults for the
// content type, Accept and User-Agent are added only where the caller gave none.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// RFC 9110 token characters.
bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    // The cast to unsigned char matters: isalnum is undefined for negative values, which bytes
    // above 0x7f could otherwise give.
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool isForbiddenMethod(std::string_view method) {
  const auto m = upper(method);
  return m == "CONNECT" || m == "TRACE" || m == "TRACK";
}

bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  // Header names are compared without regard to case, so "content-type" counts as "Content-Type".
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == lower(name); });
}

void addHeader(HttpHeaders& headers, const std::string& name, const nlohmann::json& value) {
  if (!value.is_string()) throw ArgumentError("the value of header " + name + " is not text");
  if (!isToken(name)) throw ArgumentError("invalid header name " + name);
  // Trimmed before the test, so a line break at the end is simply removed, while one inside the
  // value is refused.
  const std::string_view text = trimmed(value.get_ref<const std::string&>());
  // A line break or NUL would let the value start another header.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw ArgumentError("invalid value for header " + name);
  }
  // Dropped in silence, as browsers do, so the request still goes out without it.
  if (isForbiddenRequestHeader(name, text)) return;
  headers.emplace_back(name, std::string(text));
}

}  // namespace

bool isForbiddenRequestHeader(std::string_view name, std::string_view value) {
  static constexpr std::array<std::string_view, 21> kForbidden = {
      "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
      "connection", "content-length", "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive", "origin",
      "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade", "via"};
  const auto n = lower(name);
  if (std::find(kForbidden.begin(), kForbidden.end(), n) != kForbidden.end()) return true;
  if (n.starts_with("proxy-") || n.starts_with("sec-")) return true;
  // These headers ask a server to treat the request as another method, so they are refused only
  // when their value names a forbidden one.
  if (n == "x-http-method" || n == "x-http-method-override" || n == "x-method-override") {
    std::size_t start = 0;
    // The value is a comma-separated list: "GET, TRACE" gives "GET" and "TRACE", and the second
    // makes the header forbidden. The last piece sets start past the end, which stops the loop.
    while (start <= value.size()) {
      auto end = value.find(',', start);
      if (end == std::string_view::npos) end = value.size();
      if (isForbiddenMethod(trimmed(value.substr(start, end - start)))) return true;
      start = end + 1;
    }
  }
  return false;
}

// An argument that is absent or null leaves the default in place; one of the wrong type throws.
HttpRequest fetchRequest(const nlohmann::json& args, const std::string& url, std::string_view userAgent) {
  HttpRequest request;
  request.url = url;
  request.maxBodyBytes = kMaxFetchBodyBytes;
  request.acceptEncoding = true;
  if (const auto method = args.find("method"); method != args.end() && !method->is_null()) {
    if (!method->is_string() || !isToken(method->get_ref<const std::string&>())) {
      throw ArgumentError("invalid method");
    }
    const auto& text = method->get_ref<const std::string&>();
    if (isForbiddenMethod(text)) throw ArgumentError("method " + text + " is not allowed");
    const auto normal = upper(text);
    const bool standard = normal == "DELETE" || normal == "GET" || normal == "HEAD" || normal == "OPTIONS" ||
                          normal == "POST" || normal == "PUT";
    // Only the standard names change case: "post" becomes "POST", but "patch" is sent as written,
    // since method names are case-sensitive.
    request.method = standard ? normal : text;
  }
  if (const auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (headers->is_object()) {
      for (const auto& [name, value] : headers->items()) addHeader(request.headers, name, value);
    } else if (headers->is_array()) {
      // Unlike an object, a list may name the same header more than once, and each pair is added
      // separately.
      for (const auto& pair : *headers) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) {
          throw ArgumentError("headers must be name and value pairs");
        }
        addHeader(request.headers, pair[0].get<std::string>(), pair[1]);
      }
    } else {
      throw ArgumentError("headers must be an object or a list of pairs");
    }
  }
  if (const auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_string()) throw ArgumentError("the body is not text");
    // Relies on the method having been settled above. An empty string counts as a body too and is
    // refused here.
    if (request.method == "GET" || request.method == "HEAD") {
      throw ArgumentError("a " + request.method + " request cannot have a body");
    }
    request.body = body->get<std::string>();
    if (!hasHeader(request.headers, "Content-Type")) {
      request.headers.emplace_back("Content-Type", "text/plain;charset=UTF-8");
    }
  }
  // Added after the caller's headers, so that hasHeader can see them and the caller's own values
  // win.
  if (!hasHeader(request.headers, "Accept")) request.headers.emplace_back("Accept", "*/*");
  if (!hasHeader(request.headers, "User-Agent")) request.headers.emplace_back("User-Agent", std::string(userAgent));
  return request;
}

nlohmann::json fetchResponse(const HttpResponse& response) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : response.headers) {
    auto& slot = headers[lower(name)];
    // A new slot starts as null and takes the value; a repeated name is joined to it. "Vary: a"
    // and "vary: b" become "vary" with "a, b".
    slot = slot.is_string() ? slot.get<std::string>() + ", " + value : value;
  }
  return {{"status", response.status},
          {"statusText", response.reason},
          {"ok", response.status >= 200 && response.status <= 299},
          {"headers", std::move(headers)},
          {"body", response.body}};
}

}  // namespace yazvil
