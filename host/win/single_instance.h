// One running copy per profile on Windows: a named mutex held by the
// running copy, and a named pipe on which a second start hands over its
// arguments (a JSON array of strings and a line break; the answer is
// "ok\n") before it exits. Both names carry a digest of the profile folder,
// so two profiles never meet, and the pipe's the session too, since pipes
// are seen across sessions and mutexes under Local\ are not.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "win_handle.h"

namespace yazvil::win {

// "com.inkvale.yazvil-<16 hex digits>": the profile's digest, letter case
// ignored as Windows ignores it in paths.
std::wstring instanceName(const std::filesystem::path& profile);

// The hand-over message and its reading back; nullopt for anything that is
// not one whole array of strings.
std::string encodeHandOver(const std::vector<std::string>& args);
std::optional<std::vector<std::string>> decodeHandOver(std::string_view message);

class SingleInstance {
 public:
  struct HandedOver {};
  struct Failure {
    std::string message;
  };
  // Called on the pipe's thread with a second start's arguments.
  using OnHandOver = std::function<void(std::vector<std::string>)>;

  // `waitForRelease`: how long to wait for a copy that is ending (a
  // relaunch) before handing over to it.
  static std::variant<SingleInstance, HandedOver, Failure> acquire(const std::filesystem::path& profile,
                                                                   const std::vector<std::string>& args,
                                                                   std::chrono::milliseconds waitForRelease);

  SingleInstance(SingleInstance&&) = default;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  // Starts answering second starts; their arguments go to `onHandOver`.
  // Called once the instance is where it stays (the thread keeps `this`).
  void listen(OnHandOver onHandOver);
  // Stops answering (waits for the thread): before what `onHandOver`
  // reaches goes away.
  void stop();

 private:
  SingleInstance(Handle mutex, std::wstring pipeName);
  void serve(const OnHandOver& onHandOver);

  Handle mutex_;
  std::wstring pipeName_;
  Handle stop_;
  std::thread thread_;
};

}  // namespace yazvil::win
