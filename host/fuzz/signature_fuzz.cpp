// Fuzzes the minisign readers and the verifier. Any bytes either parse or
// throw MinisignError, and what is accepted keeps its promises:
//  - a signature file or key that parses reads back the same when written
//    out again, and its trusted comment is one line;
//  - a signature of the input, made here with a fixed key in either form,
//    verifies, and the same signature with one bit changed anywhere (the
//    message, the signature, the key id, the comment, the global signature)
//    does not, with the key-id message when the key id changed;
//  - the input read as a signature verifies under that key only if it is the
//    signature the key itself makes;
//  - a version read from a trusted comment is a semantic version, and the
//    comment names that version's package.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/minisign.h"
#include "yazvil/semver.h"
#include "yazvil/update_platform.h"

namespace {

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "signature_fuzz: %s\n", rule);
  std::abort();
}

struct Signer {
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
  yazvil::MinisignPublicKey key;
  Signer() {
    require(sodium_init() >= 0, "libsodium starts");
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(key.key.data(), secret.data(), seed.data());
    key.keyId = {1, 2, 3, 4, 5, 6, 7, 8};
  }
  // The signature minisign would make of `message` with this key.
  yazvil::MinisignSignature sign(std::span<const std::uint8_t> message, bool prehashed, std::string comment) const {
    yazvil::MinisignSignature out;
    out.prehashed = prehashed;
    out.keyId = key.keyId;
    out.trustedComment = std::move(comment);
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const std::uint8_t> signedBytes = message;
    if (prehashed) {
      crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
      signedBytes = digest;
    }
    crypto_sign_detached(out.signature.data(), nullptr, signedBytes.data(), signedBytes.size(), secret.data());
    std::vector<std::uint8_t> global(out.signature.begin(), out.signature.end());
    global.insert(global.end(), out.trustedComment.begin(), out.trustedComment.end());
    crypto_sign_detached(out.globalSignature.data(), nullptr, global.data(), global.size(), secret.data());
    return out;
  }
};

std::string base64(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string signatureFile(const yazvil::MinisignSignature& s) {
  std::vector<std::uint8_t> line{'E', static_cast<std::uint8_t>(s.prehashed ? 'D' : 'd')};
  line.insert(line.end(), s.keyId.begin(), s.keyId.end());
  line.insert(line.end(), s.signature.begin(), s.signature.end());
  // Line ends as Windows writes them: the reader takes one CR off each line,
  // so a comment that ends in CR reads back whole.
  return "untrusted comment: x\r\n" + base64(line) + "\r\ntrusted comment: " + s.trustedComment + "\r\n" +
         base64(s.globalSignature) + "\r\n";
}

bool same(const yazvil::MinisignSignature& a, const yazvil::MinisignSignature& b) {
  return a.prehashed == b.prehashed && a.keyId == b.keyId && a.signature == b.signature &&
         a.trustedComment == b.trustedComment && a.globalSignature == b.globalSignature;
}

// Which of the two messages the verifier answered with, or "" when it accepted.
std::string verdict(const yazvil::MinisignPublicKey& key, std::span<const std::uint8_t> message,
                    const yazvil::MinisignSignature& signature) {
  try {
    yazvil::verifyMinisign(key, message, signature);
    return "";
  } catch (const yazvil::MinisignError& e) {
    return e.what();
  }
}

void flip(std::uint8_t& byte, std::size_t bit) { byte ^= static_cast<std::uint8_t>(1u << (bit % 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Signer signer;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::uint8_t> message(data, size);

  try {
    const auto parsed = yazvil::parseMinisignSignature(text);
    require(parsed.trustedComment.find('\n') == std::string::npos, "a trusted comment spans lines");
    require(same(yazvil::parseMinisignSignature(signatureFile(parsed)), parsed), "a signature does not read back");
    // Under the fixed key: accepted only if it is what the key signs.
    auto claimed = parsed;
    claimed.keyId = signer.key.keyId;
    if (verdict(signer.key, message, claimed).empty()) {
      require(same(claimed, signer.sign(message, claimed.prehashed, claimed.trustedComment)),
              "a signature the key did not make was accepted");
    }
    if (const auto version = yazvil::signedPackageVersion(parsed.trustedComment, "Yazvil", yazvil::kLinuxTarget)) {
      require(yazvil::parseSemVer(*version).has_value(), "a signed version does not parse");
      const auto name = *yazvil::signedFileName(parsed.trustedComment);
      require(name == "Yazvil-" + *version + "-linux-x86_64.zip" || name == "Yazvil-" + *version + "-linux-x86_64.run",
              "a signed version is not the one its package name holds");
    }
  } catch (const yazvil::MinisignError&) {
  }

  try {
    const auto key = yazvil::parseMinisignPublicKey(text);
    std::vector<std::uint8_t> line{'E', 'd'};
    line.insert(line.end(), key.keyId.begin(), key.keyId.end());
    line.insert(line.end(), key.key.begin(), key.key.end());
    const auto again = yazvil::parseMinisignPublicKey(base64(line));
    require(again.keyId == key.keyId && again.key == key.key, "a key does not read back");
  } catch (const yazvil::MinisignError&) {
  }

  // A genuine signature of the input, and that signature with one bit changed.
  std::string comment;
  for (const char c : text.substr(0, 64)) comment += (c == '\n' || c == '\r') ? ' ' : c;
  const bool prehashed = size % 2 == 0;
  const auto genuine = signer.sign(message, prehashed, comment);
  require(verdict(signer.key, message, genuine).empty(), "a genuine signature was refused");
  const std::size_t at = size == 0 ? 0 : data[0] + data[size - 1] * 256u;
  const std::size_t where = (size == 0 ? 0 : data[size / 2]) % 5;
  auto changed = genuine;
  std::vector<std::uint8_t> changedMessage(message.begin(), message.end());
  switch (where) {
    case 0:
      if (changedMessage.empty()) {
        changedMessage.push_back(0);
      } else {
        flip(changedMessage[at % changedMessage.size()], at);
      }
      break;
    case 1:
      flip(changed.signature[at % changed.signature.size()], at);
      break;
    case 2:
      flip(changed.keyId[at % changed.keyId.size()], at);
      break;
    case 3:
      if (changed.trustedComment.empty()) {
        changed.trustedComment = "x";
      } else {
        auto& c = changed.trustedComment[at % changed.trustedComment.size()];
        c = static_cast<char>(c ^ (1 << (at % 8)));
      }
      break;
    default:
      flip(changed.globalSignature[at % changed.globalSignature.size()], at);
      break;
  }
  const auto refusal = verdict(signer.key, changedMessage, changed);
  require(!refusal.empty(), "a changed signature was accepted");
  require(refusal == (where == 2 ? yazvil::minisign::kOtherKey : yazvil::minisign::kVerificationFailed),
          "a changed signature was refused for the wrong reason");
  return 0;
}
