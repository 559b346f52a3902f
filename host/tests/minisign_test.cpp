// minisign verification against signatures made by the real minisign
// program: the pre-hashed and the legacy form, another key, a changed
// package, a changed trusted comment, and signature files broken by hand.
#include <gtest/gtest.h>

#include <functional>

#include "peers.h"
#include "yazvil/minisign.h"

namespace ms = yazvil::minisign;
using peers::base64;

namespace {

// Checks the verifier end to end: a fixture makes a key pair and a package in a temporary folder,
// has the package signed, and passes key text, package bytes and signature text through the two
// parsers and the verify call. Failures become their message and success becomes an empty string,
// so a case is just an input and the text expected. Damaged signatures come from editLine, which
// changes one line of a good file, and editBytes, which changes the bytes that line encodes. The
// key parser is tested apart, on bytes built by hand.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Members initialise in order, so dir must stay first: the key files and the package path are
// built from it. Each test gets its own fixture and so its own key pair.
struct MinisignPeer : ::testing::Test {
  TempDir dir;
  peers::MinisignKeys keys{dir.path, "maker"};
  // The length is given by hand: 16 characters of text and three control bytes make 19, and the
  // filler brings the package to 100019 bytes.
  std::string package = std::string("installer bytes \x01\x02\x7f", 19) + std::string(100000, 'x');
  std::filesystem::path packageFile = dir.path / "package.zip";

  // The signing program reads the package from disk while verify takes it from memory, so both
  // must hold the same bytes.
  void SetUp() override { peers::writeFile(packageFile, package); }

  // The message verifyMinisign fails with, or "" when it holds.
  std::string verify(const std::string& publicKey, const std::string& message, const std::string& signatureFile) {
    try {
      const auto key = yazvil::parseMinisignPublicKey(publicKey);
      // The signature is parsed inside the try as well, so a malformed file and a failed check are
      // reported the same way. A bad key is reported first.
      yazvil::verifyMinisign(key, bytesOf(message), yazvil::parseMinisignSignature(signatureFile));
      return "";
    } catch (const yazvil::MinisignError& e) {
      return e.what();
    }
  }
};

// The signature file with its line `index` changed by `edit`.
std::string editLine(const std::string& file, std::size_t index, const std::function<std::string(std::string)>& edit) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const auto end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    // A last line without a newline ends the loop here; a final newline adds no empty line.
    start = end == std::string::npos ? file.size() : end + 1;
  }
  // Lines count from 0, and at() throws if the file has no such line.
  lines.at(index) = edit(lines.at(index));
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// The signature line's bytes changed by `edit`, encoded again.
std::function<std::string(std::string)> editBytes(const std::function<void(std::vector<std::uint8_t>&)>& edit) {
  // Copies edit, because the caller's function may be a temporary that is gone when this one runs.
  return [edit](std::string line) {
    // The line must be valid base64, since the result is dereferenced unchecked.
    auto bytes = *yazvil::decodeBase64(line);
    edit(bytes);
    return base64(std::string(bytes.begin(), bytes.end()));
  };
}

}  // namespace

TEST_F(MinisignPeer, BothFormsOfTheRealProgramVerify) {
  const auto prehashed = keys.sign(packageFile, false, "timestamp:1 file:package.zip");
  // Both calls name the same signature file, but sign returns its text, so the first signature is
  // still at hand.
  const auto legacy = keys.sign(packageFile, true);
  EXPECT_TRUE(yazvil::parseMinisignSignature(prehashed).prehashed);
  EXPECT_FALSE(yazvil::parseMinisignSignature(legacy).prehashed);
  EXPECT_EQ(yazvil::parseMinisignSignature(prehashed).trustedComment, "timestamp:1 file:package.zip");
  EXPECT_EQ(verify(keys.setting(), package, prehashed), "");
  EXPECT_EQ(verify(keys.setting(), package, legacy), "");
  // The key as its file, base64 of the file (the build setting), or the bare key line.
  const auto file = peers::readFile(keys.publicFile);
  // The key line follows the comment line; its 42 bytes take 42 / 3 * 4 = 56 characters, without
  // padding.
  const auto keyLine = file.substr(file.find('\n') + 1, 56);
  for (const auto& form : {file, keys.setting(), keyLine}) EXPECT_EQ(verify(form, package, legacy), "") << form;
}

TEST_F(MinisignPeer, AChangedPackageOrAnotherKeyFails) {
  peers::MinisignKeys other(dir.path, "other");
  for (const bool legacy : {false, true}) {
    const auto signature = keys.sign(packageFile, legacy);
    auto changed = package;
    // Flips one bit: the "l" at index 5 becomes "m", and the length stays the same.
    changed[5] ^= 1;
    EXPECT_EQ(verify(keys.setting(), changed, signature), ms::kVerificationFailed) << legacy;
    EXPECT_EQ(verify(keys.setting(), package + "!", signature), ms::kVerificationFailed) << legacy;
    EXPECT_EQ(verify(other.setting(), package, signature), ms::kOtherKey) << legacy;
  }
}

TEST_F(MinisignPeer, TheTrustedCommentIsBoundToTheSignature) {
  const auto signature = keys.sign(packageFile, false, "timestamp:1700000000 file:package.zip");
  const auto forged = editLine(signature, 2, [](std::string line) { return line + " hashed"; });
  EXPECT_EQ(verify(keys.setting(), package, forged), ms::kVerificationFailed);
  // The untrusted comment is just that.
  const auto relabelled = editLine(signature, 0, [](std::string) { return "untrusted comment: anything"; });
  EXPECT_EQ(verify(keys.setting(), package, relabelled), "");
}

TEST_F(MinisignPeer, BrokenSignatureFilesFailWithTheirReason) {
  const auto good = keys.sign(packageFile);
  const auto crlf = [&] {
    std::string out;
    for (char c : good) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  }();
  const std::pair<std::string, std::string> cases[] = {
      {crlf, ""},
      {good.substr(0, good.rfind('\n', good.size() - 2) + 1), ms::kInvalidEncoding},  // three lines
      {good + "extra line\n", ms::kInvalidEncoding},
      {"", ms::kInvalidEncoding},
      {editLine(good, 0, [](std::string line) { return line.substr(2); }), ms::kInvalidEncoding},
      {editLine(good, 2, [](std::string line) { return "comment: " + line; }), ms::kInvalidEncoding},
      {editLine(good, 1, [](std::string line) { return line.substr(0, line.size() - 4); }), ms::kInvalidEncoding},
      {editLine(good, 1, [](std::string line) { return "*" + line.substr(1); }), ms::kInvalidEncoding},
      {editLine(good, 3, [](std::string line) { return line + "AAAA"; }), ms::kInvalidEncoding},
      {editLine(good, 1, editBytes([](auto& b) { b[1] = 'x'; })), ms::kUnexpectedAlgorithm},
      {editLine(good, 1, editBytes([](auto& b) { b[0] = 'X'; })), ms::kUnexpectedAlgorithm},
      {editLine(good, 1, editBytes([](auto& b) { b[2] ^= 0x40; })), ms::kOtherKey},
      {editLine(good, 1, editBytes([](auto& b) { b[1] = 'd'; })), ms::kVerificationFailed},  // pre-hashed read as legacy
      {editLine(good, 1, editBytes([](auto& b) { b[40] ^= 1; })), ms::kVerificationFailed},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(verify(keys.setting(), package, file), message) << file;
}

TEST(MinisignKey, BrokenKeysFailWithTheirReason) {
  // 42 bytes: "Ed", key id, key.
  std::string raw = "Ed" + std::string(8, '\x11') + std::string(32, '\x22');
  const auto other = "Ex" + raw.substr(2);
  const std::pair<std::string, std::string> cases[] = {
      {base64(raw), ""},
      {base64(other), ms::kUnsupportedAlgorithm},
      {base64(raw.substr(1)), ms::kInvalidEncoding},
      {"", ms::kInvalidEncoding},
      {"not base64 at all", ms::kInvalidEncoding},
      {base64("untrusted comment: key\n" + base64(raw) + "\n"), ""},
      {base64("untrusted comment: key\n" + base64(raw) + "\nmore\n"), ms::kInvalidEncoding},
      {base64("some other text\n"), ms::kInvalidEncoding},
  };
  for (const auto& [text, message] : cases) {
    std::string got;
    try {
      // Only the exception counts here. The filler key never verifies anything, so it need not
      // belong to a real pair.
      yazvil::parseMinisignPublicKey(text);
    } catch (const yazvil::MinisignError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, message) << text;
  }
}
