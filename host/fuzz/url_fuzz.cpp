// Fuzzes the address check: any text either is refused or parses to a form
// that reads back as itself (the same scheme, host, path and normalized
// text when parsed again), holds no space, control character or backslash,
// and, for mailto:, keeps no field but subject and body. A scope pattern
// that matches the parsed address matches the reparsed one too, so what is
// handed on is what was checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "yazvil/permissions.h"
#include "yazvil/url.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool plainText(std::string_view text) {
  for (const unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  return true;
}

// Only subject= and body= after the '?' of a mailto: address, each once.
bool standardMailFields(std::string_view opaque) {
  const auto question = opaque.find('?');
  if (question == std::string_view::npos) return true;
  std::string_view fields = opaque.substr(question + 1);
  bool subject = false, body = false;
  while (true) {
    const auto amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    bool& seen = field.starts_with("subject=") ? subject : body;
    if ((!field.starts_with("subject=") && !field.starts_with("body=")) || seen) return false;
    seen = true;
    if (amp == std::string_view::npos) return true;
    fields.remove_prefix(amp + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const yazvil::UrlPattern patterns[] = {
      yazvil::UrlPattern("https://feedback.example/*"), yazvil::UrlPattern("https://*/*"),
      yazvil::UrlPattern("http://*/*"), yazvil::UrlPattern("mailto:*")};
  (void)yazvil::isPrivateOrigin(text);
  const auto url = yazvil::parseUrl(text);
  if (!url) return 0;
  require(plainText(url->normalized));
  if (url->scheme == "mailto") require(standardMailFields(url->opaque));
  const auto again = yazvil::parseUrl(url->normalized);
  require(again.has_value());
  require(again->normalized == url->normalized);
  require(again->scheme == url->scheme && again->hierarchical == url->hierarchical);
  require(again->authority == url->authority && again->path == url->path && again->opaque == url->opaque);
  for (const auto& pattern : patterns) require(pattern.matches(*url) == pattern.matches(*again));
  require(yazvil::PermissionSet::normalized(std::string(text)) == url->normalized);
  return 0;
}
