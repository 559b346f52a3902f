// Fuzzes the address check: any text either is refused or parses to a form
// that reads back as itself (the same scheme, host, path and normalized
// text when parsed again), holds no space or control character and, with a
// host, no backslash,
// and, for mailto:, keeps no field but subject and body. A scope pattern
// that matches the parsed address matches the reparsed one too, so what is
// handed on is what was checked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "yazvil/permissions.h"
#include "yazvil/url.h"

namespace {

// Names the broken rule, so a crash report says what went wrong.
void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "url_fuzz: %s\n", rule);
  std::abort();
}

// No space or control character; no backslash where a browser reads one as '/'.
bool plainText(std::string_view text, bool hierarchical) {
  for (const unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f || (hierarchical && c == '\\')) return false;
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
  require(plainText(url->normalized, url->hierarchical), "a space, control or backslash handed on");
  if (url->scheme == "mailto") require(standardMailFields(url->opaque), "a mailto: field beyond subject and body");
  const auto again = yazvil::parseUrl(url->normalized);
  require(again.has_value(), "the normalized form is refused");
  require(again->normalized == url->normalized, "the normalized form changes when parsed again");
  require(again->scheme == url->scheme && again->hierarchical == url->hierarchical, "the scheme or kind changes");
  require(again->authority == url->authority && again->path == url->path && again->opaque == url->opaque,
          "host, path or opaque part changes");
  for (const auto& pattern : patterns) require(pattern.matches(*url) == pattern.matches(*again), "a scope flips");
  require(yazvil::PermissionSet::normalized(std::string(text)) == url->normalized, "the permission set hands on another form");
  return 0;
}
