// The learner's progress file on disk: the desktop's save and open dialogs
// (filled in by the platform layer) and the reading and writing of the file
// the learner picked. The page checks what the file holds; the host only
// moves its text, bounded in size, and never leaves a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace yazvil {

// Far above any real document; the page refuses a larger file by its size.
inline constexpr std::uintmax_t kMaxProgressFileBytes = 4u << 20;

class FileDialogs {
 public:
  // The dialog's title, its accept button and the name of its file filter,
  // in the learner's language.
  struct Texts {
    std::string title;
    std::string accept;
    std::string filter;
  };
  // The file the learner chose, or nullopt when they cancelled.
  using Chosen = std::function<void(std::optional<std::filesystem::path>)>;

  virtual ~FileDialogs() = default;
  // Both return at once and call `done` once, on the main loop, when the
  // dialog closes.
  virtual void chooseSave(const Texts& texts, const std::string& suggestedName, Chosen done) = 0;
  virtual void chooseOpen(const Texts& texts, Chosen done) = 0;
};

struct ProgressFileRead {
  std::uintmax_t size = 0;
  // Empty when the file is larger than the limit (not read) or is not
  // UTF-8 text (it cannot be what the page wrote).
  std::optional<std::string> text;
};

// Reads a regular file of at most `limit` bytes; throws std::runtime_error
// naming the file and the reason when it cannot be read.
ProgressFileRead readProgressFile(const std::filesystem::path& path, std::uintmax_t limit = kMaxProgressFileBytes);

// Writes `text` as the whole of `path`: into a new file beside it, synced,
// then renamed over it, so a failure at any point leaves the old file (or
// none) and never a half-written one; a link standing at `path` is
// replaced, never written through. Throws std::runtime_error on failure.
void writeFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace yazvil
