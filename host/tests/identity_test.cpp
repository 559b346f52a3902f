// The version is set once, in CMakeLists.txt; the npm package that carries
// the UI and its tests must name the same one.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "test_paths.h"
#include "yazvil/app_info.h"

TEST(Identity, PackageJsonNamesTheBuildsVersion) {
  std::ifstream in(yazvil::test::kPackageJson);
  ASSERT_TRUE(in) << yazvil::test::kPackageJson;
  const auto package = nlohmann::json::parse(in);
  EXPECT_EQ(package.at("version").get<std::string>(), yazvil::app::kVersion);
}
