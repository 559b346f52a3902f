// Address parsing and the scope patterns of the permission set. Patterns are
// matched against the parsed address, never its raw text, so that
// "https://host.evil/" or "https://host@evil/" cannot pass for "https://host/*".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yazvil {

struct ParsedUrl {
  std::string scheme;     // lower case, without ':'
  bool hierarchical = false;
  std::string authority;  // hierarchical only: host, plus ":port" when not the default
  std::string path;       // hierarchical only: path and query
  std::string opaque;     // non-hierarchical only: everything after "scheme:"
  std::string normalized; // the address as parsed, to hand on instead of the raw text
};

// nullopt for text that is not an absolute address.
std::optional<ParsedUrl> parseUrl(std::string_view text);

// '*' matches any run of characters; everything else matches itself.
bool globMatch(std::string_view pattern, std::string_view text);

class UrlPattern {
 public:
  // Forms: "scheme:*" (any address of the scheme) and "scheme://host/path"
  // where host and path may hold '*'. Throws std::invalid_argument otherwise.
  explicit UrlPattern(std::string_view pattern);

  bool matches(const ParsedUrl& url) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string scheme_;
  bool hierarchical_ = false;
  std::string authority_;  // glob
  std::string path_;       // glob
  std::string opaque_;     // glob
};

// True for a document served from the application's own private origin.
bool isPrivateOrigin(std::string_view documentUrl);

}  // namespace yazvil
