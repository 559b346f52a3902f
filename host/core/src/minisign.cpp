// minisign key and signature files, verified with libsodium.
#include "yazvil/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace yazvil {
namespace {

// Reads minisign key and signature texts and checks a message against them. Both parsers decode
// base64 to an exact size and copy the fields out: two algorithm letters, an 8-byte key id, then
// the key or signature bytes. verifyMinisign takes the parsed values and checks two signatures
// with one key, first over the message, then over the first signature plus the trusted comment.
// Failure is reported by throwing MinisignError, so a normal return from verifyMinisign is its
// only sign of success.
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when the library is already started, so only a negative value is a
// failure.
void ensureSodium() {
  // Safe to call from any thread, any number of times.
  if (sodium_init() < 0) throw MinisignError("the signature library cannot start");
}

// Lines without their ends; a final line end adds no empty line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// The exact size is what lets parseMinisignSignature index and copy at fixed offsets without
// further checks.
std::vector<std::uint8_t> decodeOrThrow(std::string_view text, std::size_t size) {
  auto bytes = decodeBase64(text);
  if (!bytes || bytes->size() != size) throw MinisignError(minisign::kInvalidEncoding);
  return *bytes;
}

MinisignPublicKey keyFromBytes(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != kKeyBytes) throw MinisignError(minisign::kInvalidEncoding);
  if (bytes[0] != 'E' || bytes[1] != 'd') throw MinisignError(minisign::kUnsupportedAlgorithm);
  MinisignPublicKey key;
  std::copy_n(bytes.begin() + 2, 8, key.keyId.begin());
  std::copy_n(bytes.begin() + 10, 32, key.key.begin());
  return key;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text, const char* ignore) {
  ensureSodium();
  // Four characters carry three bytes, and the extra 3 make up for the rounding down. A 42-byte
  // key is 56 characters, which gives room for 45.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium stops at a foreign character and still reports success,
  // so the text is accepted only if the end was reached.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

MinisignPublicKey parseMinisignPublicKey(std::string_view text) {
  // The key file itself: an optional comment line, then the key line.
  auto fileLines = lines(text);
  if (!fileLines.empty() && fileLines.front().starts_with(kUntrusted)) {
    if (fileLines.size() != 2) throw MinisignError(minisign::kInvalidEncoding);
    return keyFromBytes(decodeOrThrow(fileLines[1], kKeyBytes));
  }
  const auto bytes = decodeBase64(text, " \r\n");
  if (!bytes) throw MinisignError(minisign::kInvalidEncoding);
  if (bytes->size() == kKeyBytes) return keyFromBytes(*bytes);  // the bare key line
  // Base64 of the whole key file, the form the build setting takes.
  const std::string decoded(bytes->begin(), bytes->end());
  // Requiring the comment line here sends the call below into the first branch, so the recursion
  // goes one level deep and base64 inside base64 is refused.
  if (!decoded.starts_with(kUntrusted)) throw MinisignError(minisign::kInvalidEncoding);
  return parseMinisignPublicKey(decoded);
}

MinisignSignature parseMinisignSignature(std::string_view fileText) {
  const auto fileLines = lines(fileText);
  if (fileLines.size() != 4 || !fileLines[0].starts_with(kUntrusted) || !fileLines[2].starts_with(kTrusted)) {
    throw MinisignError(minisign::kInvalidEncoding);
  }
  const auto signature = decodeOrThrow(fileLines[1], kSignatureBytes);
  const auto global = decodeOrThrow(fileLines[3], 64);
  MinisignSignature out;
  if (signature[0] != 'E' || (signature[1] != 'd' && signature[1] != 'D')) {
    throw MinisignError(minisign::kUnexpectedAlgorithm);
  }
  out.prehashed = signature[1] == 'D';
  std::copy_n(signature.begin() + 2, 8, out.keyId.begin());
  std::copy_n(signature.begin() + 10, 64, out.signature.begin());
  // The prefix is dropped because the global signature covers only the text after it.
  out.trustedComment = std::string(fileLines[2].substr(kTrusted.size()));
  std::copy(global.begin(), global.end(), out.globalSignature.begin());
  return out;
}

void verifyMinisign(const MinisignPublicKey& key, std::span<const std::uint8_t> message,
                    const MinisignSignature& signature) {
  ensureSodium();
  // A different id gets its own error early. A matching id proves nothing by itself; the signature
  // checks below decide.
  if (signature.keyId != key.keyId) throw MinisignError(minisign::kOtherKey);
  // Declared outside the branch because signedBytes may point into it until the signature is
  // checked.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::span<const std::uint8_t> signedBytes = message;
  if (signature.prehashed) {
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    signedBytes = digest;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), signedBytes.data(), signedBytes.size(),
                                  key.key.data()) != 0) {
    throw MinisignError(minisign::kVerificationFailed);
  }
  // The global signature covers the signature and the trusted comment, so
  // the comment cannot be changed without the key.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    throw MinisignError(minisign::kVerificationFailed);
  }
}

}  // namespace yazvil
