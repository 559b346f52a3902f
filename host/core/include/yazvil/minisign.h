// minisign signatures, checked with libsodium: the public key (the key file,
// or base64 of it, or its bare key line), the four-line signature file, and
// the verification of both the Ed25519 signature (over the message, or over
// its BLAKE2b-512 hash in the pre-hashed form) and the global signature that
// binds the trusted comment to it. Failures throw MinisignError with the
// messages the update service passes on to the learner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace yazvil {

struct MinisignError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace minisign {
inline constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
inline constexpr const char* kVerificationFailed = "The signature verification failed";
inline constexpr const char* kUnexpectedAlgorithm = "Unexpected signature algorithm";
inline constexpr const char* kOtherKey = "The signature was created with a different key than the one provided";
inline constexpr const char* kUnsupportedAlgorithm = "This signature algorithm is not supported by this implementation";
}  // namespace minisign

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the message
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// Strict standard base64 with padding; characters in `ignore` are skipped.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text, const char* ignore = nullptr);

MinisignPublicKey parseMinisignPublicKey(std::string_view text);
MinisignSignature parseMinisignSignature(std::string_view fileText);
// Returns only when both signatures hold for `message` under `key`.
void verifyMinisign(const MinisignPublicKey& key, std::span<const std::uint8_t> message,
                    const MinisignSignature& signature);

}  // namespace yazvil
