// HTTPS requests with libcurl for the services that reach the network:
// httpRequest() is one blocking transfer, made on a worker thread, never on
// the main loop; a TransferEngine drives any number of transfers at once on
// one thread of its own, so that a stalled one holds up nothing else. Only
// https:// is spoken, redirects included; the body is bounded; the caller
// can cancel at any time and is answered within a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace yazvil {

struct HttpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpOptions {
  // A CA bundle to trust instead of the system's (test builds only).
  std::string caFile;
  std::string userAgent;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;  // sent as given; the caller vets them
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{0};  // the whole transfer; 0: none
  bool followRedirects = false;          // to https:// only, at most five
  bool acceptEncoding = false;           // offer compressed bodies, handed back decoded
  std::uint64_t maxBodyBytes = 0;        // a larger body fails the request
};

struct HttpResponse {
  long status = 0;
  std::string reason;                        // from the status line; empty over HTTP/2
  HttpHeaders headers;                       // of the final response, names as sent
  std::optional<std::uint64_t> contentLength;
  std::string body;                          // left empty when a chunk sink takes the body
};

// The reason phrase of a status: the server's when it sent one, else the
// standard one ("Not Found"), else empty.
std::string statusReason(const HttpResponse& response);

struct HttpCalls {
  // Polled during the transfer; true cancels it with "request cancelled".
  std::function<bool()> cancelled;
  // When set, receives the body piece by piece instead of response.body;
  // `head` holds the status and headers.
  std::function<void(const HttpResponse& head, std::span<const std::uint8_t> chunk)> onChunk;
};

// Throws HttpError with the transfer's failure text; any status is a response.
HttpResponse httpRequest(const HttpOptions& options, const HttpRequest& request, const HttpCalls& calls = {});

// Every transfer handed to it runs side by side on the engine's one thread
// (libcurl's multi interface): none waits for another, and none holds a
// worker while the network keeps it waiting.
class TransferEngine {
 public:
  // Runs on the engine's thread when the transfer has ended: the response,
  // or its failure (an HttpError, or what a chunk sink threw). It must be
  // quick, since every other transfer waits while it runs.
  using Done = std::function<void(HttpResponse response, std::exception_ptr failure)>;

  TransferEngine();
  // Ends the transfers still running with "request cancelled" and stops.
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Any thread. `calls` run on the engine's thread; `calls.cancelled` is
  // asked at least once a second, and at once after wake(). A transfer that
  // cannot even be set up is done before this returns.
  void start(const HttpOptions& options, HttpRequest request, HttpCalls calls, Done done);
  // Has the engine look at its transfers now, e.g. after a cancellation.
  void wake();

 private:
  struct State;
  void serve();

  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace yazvil
