/*
 * Decides which process owns a profile and carries a second start's arguments to the owner.
 * acquire() tries the mutex; the process that gets it becomes the instance, and one that does not
 * connects to the pipe as a client, sends one line of JSON and waits for the answer. The owner's
 * thread, started by listen(), takes one connection at a time, reads, decodes, answers and then
 * calls the handler. The client side uses blocking calls, while the owner's side is overlapped so
 * that the stop event can interrupt its waits.
 */
#include "single_instance.h"

#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <nlohmann/json.hpp>

#include "yazvil/app_info.h"
#include "yazvil/win_text.h"

namespace yazvil::win {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxMessage = 64 * 1024;
// Applied by the running copy once to reading the line and once to writing the answer, so a silent
// peer cannot hold its thread for long.
constexpr DWORD kPeerDeadlineMs = 2000;

std::wstring pipePath(const std::wstring& name) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\" + name + L"-" + std::to_wstring(session);
}

// Waits for an overlapped operation, at most `ms`, or until `stop` is set;
// false when it did not complete (it is then cancelled).
bool finish(HANDLE pipe, OVERLAPPED& overlapped, DWORD& transferred, DWORD ms, HANDLE stop) {
  // When both are signalled the lower index is reported, so a finished operation wins over a stop.
  HANDLE events[] = {overlapped.hEvent, stop};
  const DWORD count = stop != nullptr ? 2 : 1;
  if (WaitForMultipleObjects(count, events, FALSE, ms) == WAIT_OBJECT_0 &&
      GetOverlappedResult(pipe, &overlapped, &transferred, FALSE)) {
    return true;
  }
  // Cancelling only asks. The blocking call after it waits until the system is done with the
  // OVERLAPPED and the buffer, which live on the callers' stacks.
  CancelIoEx(pipe, &overlapped);
  GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
  return false;
}

// Reads until a line break, at most kMaxMessage bytes, within the deadline.
std::optional<std::string> readLine(HANDLE pipe, HANDLE stop) {
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerDeadlineMs);
  while (received.find('\n') == std::string::npos) {
    if (received.size() > kMaxMessage) return std::nullopt;
    char buffer[4096];
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    ResetEvent(event.get());
    DWORD got = 0;
    // A read that completes at once also sets the event, so finish() serves both cases.
    if (!ReadFile(pipe, buffer, sizeof buffer, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING) {
      return std::nullopt;
    }
    // One deadline covers the whole line: if the first piece took 1500 ms, the next gets 500.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !finish(pipe, overlapped, got, static_cast<DWORD>(left.count()), stop) || got == 0) {
      return std::nullopt;
    }
    received.append(buffer, got);
  }
  // Keeps the line break, which decodeHandOver insists on, and drops whatever follows it.
  return received.substr(0, received.find('\n') + 1);
}

bool writeAll(HANDLE pipe, const std::string& text) {
  DWORD written = 0;
  return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// The running copy's pipe is overlapped, so its writes are too.
bool writeAnswer(HANDLE pipe, const std::string& text, HANDLE stop) {
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  DWORD written = 0;
  if (!WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), nullptr, &overlapped) &&
      GetLastError() != ERROR_IO_PENDING) {
    return false;
  }
  return finish(pipe, overlapped, written, kPeerDeadlineMs, stop) && written == text.size();
}

// The second start's side: a plain blocking client with the system's own
// wait for a busy pipe.
bool handOver(const std::wstring& pipe, const std::vector<std::string>& args) {
  // Twenty tries of at most 250 ms each, so about 5 s before giving up. Only connecting is
  // retried; once connected, a failure is final.
  for (int attempt = 0; attempt < 20; ++attempt) {
    Handle client(CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!client) {
      if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(pipe.c_str(), 250);
      else Sleep(250);  // the running copy is still making its pipe
      continue;
    }
    if (!writeAll(client.get(), encodeHandOver(args))) return false;
    // A byte pipe may deliver the answer in pieces, so reads are gathered until three bytes are
    // there.
    char answer[3] = {};
    DWORD got = 0, total = 0;
    while (total < 3 && ReadFile(client.get(), answer + total, 3 - total, &got, nullptr) && got > 0) total += got;
    return total == 3 && std::string_view(answer, 3) == "ok\n";
  }
  return false;
}

}  // namespace

std::wstring instanceName(const std::filesystem::path& profile) {
  // FNV-1a over the UTF-16 path in lower case: stable, and any character
  // that cannot be in an object's name stays out of it.
  std::uint64_t hash = 14695981039346656037ull;
  // Works on the text alone: C:\\a\\.\\b and C:\\a\\b give one name, but a relative path and an
  // absolute one to the same folder do not.
  const auto normal = profile.lexically_normal();
  for (wchar_t c : normal.native()) {
    const auto lower = static_cast<std::uint16_t>(std::towlower(c == L'/' ? L'\\' : c));
    // Low byte first: 'A' is lowered to 0x0061 and feeds 0x61, then 0x00.
    for (int shift : {0, 8}) {
      hash ^= (lower >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  // Sixteen digits, padded with zeros, and the terminator.
  wchar_t hex[17];
  swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return widen(app::kAppId) + L"-" + hex;
}

std::string encodeHandOver(const std::vector<std::string>& args) {
  // A line break inside an argument is escaped by the JSON, so the only raw one is the terminator.
  // Invalid UTF-8 is replaced instead of throwing.
  return nlohmann::json(args).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<std::string>> decodeHandOver(std::string_view message) {
  if (!message.ends_with('\n')) return std::nullopt;
  // With exceptions off, a syntax error gives a discarded value, which then fails the array test.
  const auto json = nlohmann::json::parse(message.substr(0, message.size() - 1), nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> args;
  for (const auto& item : json) {
    if (!item.is_string()) return std::nullopt;
    args.push_back(item.get<std::string>());
  }
  return args;
}

std::variant<SingleInstance, SingleInstance::HandedOver, SingleInstance::Failure> SingleInstance::acquire(
    const std::filesystem::path& profile, const std::vector<std::string>& args, std::chrono::milliseconds waitForRelease) {
  const auto name = instanceName(profile);
  Handle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str()));
  if (!mutex) return Failure{"cannot create the instance mutex (error " + std::to_string(GetLastError()) + ")"};
  // The mutex belongs to the thread that waits here, not to the process as a whole.
  const DWORD waited = WaitForSingleObject(mutex.get(), static_cast<DWORD>(waitForRelease.count()));
  // WAIT_ABANDONED: the last holder died without letting go; ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return SingleInstance(std::move(mutex), pipePath(name));
  if (handOver(pipePath(name), args)) return HandedOver{};
  return Failure{"another copy holds this profile and did not answer"};
}

// The stop event is manual-reset and nothing resets it, so the loop and every wait see it; an
// instance that was stopped cannot listen again.
SingleInstance::SingleInstance(Handle mutex, std::wstring pipeName)
    : mutex_(std::move(mutex)), pipeName_(std::move(pipeName)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SingleInstance::~SingleInstance() {
  // The pipe goes before the mutex: the next owner creates its pipe as the first instance, which
  // fails while this one still exists. The release must happen on the thread that acquired.
  stop();
  if (mutex_) ReleaseMutex(mutex_.get());
}

void SingleInstance::stop() {
  // Makes a repeated call, or one without listen(), do nothing. The handler must not call this, as
  // the thread would be joining itself.
  if (thread_.joinable()) {
    SetEvent(stop_.get());
    thread_.join();
  }
}

void SingleInstance::listen(OnHandOver onHandOver) {
  thread_ = std::thread([this, onHandOver = std::move(onHandOver)] { serve(onHandOver); });
}

void SingleInstance::serve(const OnHandOver& onHandOver) {
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  bool first = true;
  while (WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0) {
    // Only this user's processes on this machine may connect.
    Handle pipe(CreateNamedPipeW(pipeName_.c_str(),
                                 PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
    // The copy keeps running and keeps the mutex, so later starts end with a Failure.
    if (!pipe) {
      std::fprintf(stderr, "yazvil: a second start will not reach this copy (error %lu)\n", GetLastError());
      return;
    }
    first = false;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    ResetEvent(event.get());
    DWORD unused = 0;
    // ERROR_PIPE_CONNECTED means the client arrived between creating the pipe and this call, which
    // counts as connected. Otherwise the wait has no time limit and only a stop breaks it off.
    const bool connected = ConnectNamedPipe(pipe.get(), &overlapped) ? true
                           : GetLastError() == ERROR_PIPE_CONNECTED ? true
                           : GetLastError() == ERROR_IO_PENDING && finish(pipe.get(), overlapped, unused, INFINITE, stop_.get());
    if (!connected) continue;
    if (auto line = readLine(pipe.get(), stop_.get())) {
      if (auto args = decodeHandOver(*line)) {
        // Answered before the handler runs, so the second start need not wait for it. The flush
        // waits until the client has read the answer, since disconnecting discards unread bytes.
        // The arguments are handled even if the answer could not be written.
        if (writeAnswer(pipe.get(), "ok\n", stop_.get())) FlushFileBuffers(pipe.get());
        onHandOver(std::move(*args));
      }
    }
    DisconnectNamedPipe(pipe.get());
  }
}

}  // namespace yazvil::win
