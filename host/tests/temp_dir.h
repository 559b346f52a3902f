// A fresh folder under the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <random>
#include <string>

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // A name nobody holds: create_directory is false for one that exists.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do {
      path = base / ("yazvil-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path));
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};
