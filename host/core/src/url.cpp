// Addresses parsed with libcurl, and the scope patterns matched against the parsed parts.
#include "yazvil/url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "yazvil/app_info.h"

namespace yazvil {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct CurlStringDeleter {
  void operator()(char* s) const { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
std::optional<std::size_t> schemeLength(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return i;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> part(CURLU* h, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(h, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  CurlString owned(raw);
  return std::string(owned.get());
}

// The host as written in a hierarchical address ("//" already taken off):
// after the last '@', before the port. nullopt when there is none.
std::optional<std::string_view> writtenHost(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return std::nullopt;
  return host;
}

// Plain ASCII names and IP literals only: a browser maps other characters
// (full-width letters, percent escapes) to a host the text does not show.
bool plainHost(std::string_view host) {
  if (host.starts_with('[')) {
    return std::all_of(host.begin() + 1, host.end() - 1,
                       [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
  }
  return std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; });
}

// Recipients as a mail program reads them; nothing it would decode again.
bool plainRecipients(std::string_view to) {
  constexpr std::string_view kAllowed = ".-_~!$'*+=,@";
  return std::all_of(to.begin(), to.end(), [&](unsigned char c) {
    return std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// mailto: keeps the recipients and the standard subject and body; other
// fields (attach, cc, bcc, anything a mail program may invent) are dropped.
std::optional<ParsedUrl> parseMailto(std::string_view rest) {
  rest = rest.substr(0, rest.find('#'));
  const auto question = rest.find('?');
  const std::string_view to = rest.substr(0, question);
  if (!plainRecipients(to)) return std::nullopt;
  std::string kept;
  if (question != std::string_view::npos) {
    std::string_view fields = rest.substr(question + 1);
    bool seenSubject = false, seenBody = false;
    while (!fields.empty()) {
      const auto amp = fields.find('&');
      const std::string_view field = fields.substr(0, amp);
      fields = amp == std::string_view::npos ? std::string_view{} : fields.substr(amp + 1);
      const auto equals = field.find('=');
      const std::string name = lower(field.substr(0, equals));
      const std::string_view value = equals == std::string_view::npos ? "" : field.substr(equals + 1);
      bool& seen = name == "subject" ? seenSubject : seenBody;
      if ((name != "subject" && name != "body") || seen) continue;
      seen = true;
      kept += (kept.empty() ? "" : "&") + name + "=" + std::string(value);
    }
  }
  ParsedUrl url;
  url.scheme = "mailto";
  url.opaque = std::string(to) + (kept.empty() ? "" : "?" + kept);
  url.normalized = "mailto:" + url.opaque;
  return url;
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
  const auto schemeLen = schemeLength(text);
  if (!schemeLen) return std::nullopt;
  // Control characters and spaces never belong in an address we hand on.
  if (std::any_of(text.begin(), text.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  ParsedUrl url;
  url.scheme = lower(text.substr(0, *schemeLen));
  url.opaque = std::string(text.substr(*schemeLen + 1));
  url.hierarchical = url.opaque.starts_with("//");
  // A browser reads "https:host/x" as "https://host/x": the special schemes
  // always have a host, so without "//" the text would be checked as one
  // thing and opened as another.
  constexpr std::string_view kSpecial[] = {"http", "https", "ws", "wss", "ftp", "file"};
  if (!url.hierarchical && std::find(std::begin(kSpecial), std::end(kSpecial), url.scheme) != std::end(kSpecial)) {
    return std::nullopt;
  }
  if (!url.hierarchical) {
    if (url.scheme == "mailto") return parseMailto(url.opaque);
    url.normalized = url.scheme + ":" + url.opaque;
    return url;
  }
  // What is checked must be what a browser opens. It reads a backslash as
  // '/', decodes a percent-encoded host, and skips an empty authority, so
  // such text is refused rather than read one way and opened another.
  if (text.find('\\') != std::string_view::npos) return std::nullopt;
  const std::string rest = std::exchange(url.opaque, {});  // opaque: non-hierarchical only
  const auto written = writtenHost(std::string_view(rest).substr(2));
  if (!written || !plainHost(*written)) return std::nullopt;
  std::unique_ptr<CURLU, CurlUrlDeleter> h(curl_url());
  if (!h) return std::nullopt;
  const std::string raw(text);
  if (curl_url_set(h.get(), CURLUPART_URL, raw.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto host = part(h.get(), CURLUPART_HOST);
  auto path = part(h.get(), CURLUPART_PATH);
  auto normalized = part(h.get(), CURLUPART_URL);
  if (!host || !path || !normalized) return std::nullopt;
  // A host the parser rewrote (127.1 as 127.0.0.1) does not read back as itself.
  if (lower(*host) != lower(*written)) return std::nullopt;
  url.authority = lower(*host);
  if (auto port = part(h.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) url.authority += ":" + *port;
  url.path = *path;
  // An empty query is left out of the normalized form, so out of the path too.
  if (auto query = part(h.get(), CURLUPART_QUERY); query && !query->empty()) url.path += "?" + *query;
  url.normalized = *normalized;
  return url;
}

bool globMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

UrlPattern::UrlPattern(std::string_view pattern) : text_(pattern) {
  const auto schemeLen = schemeLength(pattern);
  if (!schemeLen) throw std::invalid_argument("not an address pattern: " + text_);
  scheme_ = lower(pattern.substr(0, *schemeLen));
  std::string_view rest = pattern.substr(*schemeLen + 1);
  hierarchical_ = rest.starts_with("//");
  if (!hierarchical_) {
    opaque_ = std::string(rest);
    return;
  }
  rest.remove_prefix(2);
  const auto slash = rest.find('/');
  authority_ = lower(rest.substr(0, slash));
  path_ = slash == std::string_view::npos ? "*" : std::string(rest.substr(slash));
  if (authority_.empty()) throw std::invalid_argument("address pattern without a host: " + text_);
}

bool UrlPattern::matches(const ParsedUrl& url) const {
  if (url.scheme != scheme_) return false;
  if (!hierarchical_) return globMatch(opaque_, url.opaque);
  return url.hierarchical && globMatch(authority_, url.authority) && globMatch(path_, url.path);
}

bool isPrivateOrigin(std::string_view documentUrl) {
  const auto url = parseUrl(documentUrl);
  return url && url->hierarchical && url->scheme == app::kScheme && url->authority == app::kOriginHost;
}

}  // namespace yazvil
