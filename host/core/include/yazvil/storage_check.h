// Whether the learner's data can be written where the web view keeps it.
// The web view writes its storage in the background and never tells the
// page when that fails, so a read-only or full profile would lose every
// save in silence; this check lets the UI say so instead. The POSIX form is
// storage_check-posix.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

namespace yazvil {

struct StorageStatus {
  enum class Problem { none, readOnly, full, unusable };
  Problem problem = Problem::none;
  std::filesystem::path folder;  // the folder that failed
  std::string detail;            // the system's own words

  // {"writable": true} or {"writable": false, "problem": "readOnly" | "full" |
  // "unusable", "folder": ..., "detail": ...}: what the page is told.
  nlohmann::json toJson() const;
};

// For each folder in turn (made when missing): write, sync and remove a
// probe file, and see that its file system has `minFreeBytes` free. The
// first folder that fails is the answer.
StorageStatus checkStorage(std::span<const std::filesystem::path> folders, std::uint64_t minFreeBytes);

}  // namespace yazvil
