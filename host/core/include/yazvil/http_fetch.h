// The HTTP service's request and response as the page sees them, apart from
// the transfer itself. The page sends
//   {url, method?, headers?: {name: value} | [[name, value], ...], body?, cancelId?}
// and is answered
//   {status, statusText, ok, headers: {lower-case name: value}, body}
// Methods and headers follow the Fetch standard's rules for pages: CONNECT,
// TRACE and TRACK are refused, the headers a page may not set are dropped,
// and the host adds its defaults for the rest.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "yazvil/http_client.h"

namespace yazvil {

// The most a response body may hold before the request fails.
inline constexpr std::uint64_t kMaxFetchBodyBytes = std::uint64_t{16} << 20;

// True for a header the Fetch standard forbids pages to set.
bool isForbiddenRequestHeader(std::string_view name, std::string_view value);

// The transfer for `args`, sent to `url` (the checked address). Throws
// ArgumentError for a method, header or body a page may not send.
HttpRequest fetchRequest(const nlohmann::json& args, const std::string& url, std::string_view userAgent);

nlohmann::json fetchResponse(const HttpResponse& response);

}  // namespace yazvil
