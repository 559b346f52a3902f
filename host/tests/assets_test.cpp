// The bundle table: media types, the index fallback, corrupt entries, and the generated table against ui/.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "test_paths.h"
#include "yazvil/assets.h"

namespace fs = std::filesystem;
using yazvil::AssetEntry;
using yazvil::AssetTable;

namespace {

// Compresses small texts into asset tables and checks what they serve for known, unknown and
// corrupt entries, then compares the table built into the program with the UI folder on disk.
// Fixture packs its texts through brotli(), and its entries point into its own buffers, so it must
// outlive their use. readFile gives an empty string when a file cannot be opened, so a missing
// file shows up as a difference in content.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string brotli(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written; the resize
  // below then cuts off the unused tail.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

struct Fixture {
  std::vector<std::string> packed;
  std::vector<AssetEntry> entries;
  Fixture(std::initializer_list<std::pair<std::string_view, std::string>> files) {
    // The entries keep raw pointers into these strings. If the vector grew, it would move them,
    // and a short string held inside its own object would change address, so all the room is taken
    // first.
    packed.reserve(files.size());
    for (const auto& [path, plain] : files) {
      packed.push_back(brotli(plain));
      entries.push_back({path, reinterpret_cast<const unsigned char*>(packed.back().data()), packed.back().size(),
                         plain.size()});
    }
  }
};

const std::string kIndex = "<!DOCTYPE html><title>index</title>";
const std::string kApp = "import './typing.js';\nexport const x = 1;\n";

}  // namespace

TEST(MediaType, StandardTypesByExtension) {
  // Case does not matter in an extension, and only the last path segment counts: in /dir.js/file
  // the dot belongs to a folder, so the type is the same as for no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/styles/base.css", "text/css; charset=utf-8"},
      {"/modules/app.js", "text/javascript; charset=utf-8"},
      {"/fonts/UKIJEkran.woff2", "font/woff2"},
      {"/fonts/UPPER.WOFF2", "font/woff2"},
      {"/data/x.json", "application/json"},
      {"/img/a.svg", "image/svg+xml"},
      {"/noextension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(yazvil::mediaTypeFor(path), type) << path;
}

TEST(AssetTable, ServesAnAssetByItsExactPathWithItsType) {
  Fixture f{{"/index.html", kIndex}, {"/modules/app.js", kApp}};
  AssetTable table(f.entries);
  const auto served = table.serve("/modules/app.js");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, kApp);
  EXPECT_EQ(served->mediaType, "text/javascript; charset=utf-8");
}

TEST(AssetTable, RootEmptyAndUnknownPathsGetTheIndexDocument) {
  Fixture f{{"/index.html", kIndex}, {"/modules/app.js", kApp}};
  AssetTable table(f.entries);
  // Lookup is exact: the last two name the script without its leading slash and in capitals, and
  // both miss it. The type must follow the index served, not the .js asked for.
  for (const char* path : {"/", "", "/nothing/here.js", "/modules/", "modules/app.js", "/MODULES/APP.JS"}) {
    const auto served = table.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(served->bytes, kIndex) << path;
    EXPECT_EQ(served->mediaType, "text/html; charset=utf-8") << path;
  }
}

TEST(AssetTable, WithoutAnIndexNothingIsServedForUnknownPaths) {
  Fixture f{{"/modules/app.js", kApp}};
  EXPECT_FALSE(AssetTable(f.entries).serve("/"));
}

TEST(AssetTable, CorruptEntryThrowsInsteadOfServingGarbage) {
  Fixture f{{"/index.html", kIndex}};
  f.entries[0].plainSize += 1;  // claims more bytes than it holds
  EXPECT_THROW(AssetTable(f.entries).serve("/"), std::runtime_error);
  const unsigned char junk[] = {1, 2, 3, 4, 5};
  EXPECT_THROW(yazvil::decompress(AssetEntry{"/x", junk, sizeof junk, 10}), std::runtime_error);
}

// The generated table holds exactly the files of the UI folder, byte for byte.
TEST(BundledAssets, EveryFileOfTheUiFolderRoundTrips) {
  const fs::path root = yazvil::test::kUiDir;
  std::set<std::string> onDisk;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Only the file's own name is tested for a leading dot, so a plain file inside a hidden folder
    // still counts.
    if (!item.is_regular_file() || item.path().filename().string().starts_with('.')) continue;
    onDisk.insert("/" + item.path().lexically_relative(root).generic_string());
  }
  const auto& table = yazvil::bundledAssets();
  std::set<std::string> inTable;
  for (const auto& entry : table.entries()) {
    // The set would swallow a repeated path and the comparison at the end would still pass, so the
    // insertion itself is checked.
    EXPECT_TRUE(inTable.insert(std::string(entry.path)).second) << "duplicate " << entry.path;
    // relative_path() strips the leading slash; joining an absolute path to root would discard
    // root. Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message.
    EXPECT_TRUE(yazvil::decompress(entry) == readFile(root / fs::path(entry.path).relative_path()))
        << entry.path << " differs from the file (rebuild after a UI change?)";
  }
  // Catches both a file missing from the table and an entry whose file is gone.
  EXPECT_EQ(inTable, onDisk);
  ASSERT_TRUE(table.find("/index.html"));
  EXPECT_TRUE(table.serve("/")->bytes == readFile(root / "index.html"));
}

// Outside the host the index document brings its policy itself; it must be
// the one the host sends, less what only a header can say.
TEST(BundledAssets, TheIndexDocumentCarriesTheHostsPolicy) {
  const auto index = yazvil::bundledAssets().serve("/");
  ASSERT_TRUE(index);
  // Group 1 runs to the next double quote, which works because the policy quotes its keywords with
  // single ones.
  const std::regex meta(R"re(<meta http-equiv="Content-Security-Policy" content="([^"]*)">)re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(index->bytes, found, meta));
  const std::string header(yazvil::kContentSecurityPolicy);
  const std::string headerOnly = "; frame-ancestors 'none'";
  // Must stop the test here: the substr below cuts this many characters off the end, which is
  // right only if the directive comes last.
  ASSERT_TRUE(header.ends_with(headerOnly));
  EXPECT_EQ(found[1].str(), header.substr(0, header.size() - headerOnly.size()));
  // Before anything the policy governs.
  EXPECT_LT(found.position(0), index->bytes.find("<link rel=\"stylesheet\""));
}
