// Fuzzes the minisign readers: a signature file (verified against a fixed
// key when it parses) and a public key. Any bytes either parse or throw
// MinisignError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yazvil/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto signature = yazvil::parseMinisignSignature(text);
    yazvil::MinisignPublicKey key;
    key.keyId = signature.keyId;
    yazvil::verifyMinisign(key, std::span<const std::uint8_t>(data, size), signature);
  } catch (const yazvil::MinisignError&) {
  }
  try {
    (void)yazvil::parseMinisignPublicKey(text);
  } catch (const yazvil::MinisignError&) {
  }
  return 0;
}
