// HTTPS transfers with libcurl, one easy handle per request: performed on
// the caller's thread, or driven with the others by the engine's multi handle.
#include "yazvil/http_client.h"

#include <curl/curl.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace yazvil {
namespace {

// Performs HTTPS requests with libcurl, each described by an Easy object that owns the handle, the
// header list and the response being built. libcurl calls back into that object for header lines,
// body data and progress; the callbacks record why they stopped a transfer, and finish turns that
// record into a response or an exception. httpRequest runs one transfer on the calling thread.
// TransferEngine queues transfers for a thread of its own, whose loop adds them to a multi handle,
// ends cancelled ones and reports each outcome through its done callback.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void initialiseCurl() {
  // libcurl's global set-up must come before its other calls; call_once makes threads that arrive
  // together wait until it is complete.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer: its libcurl handle and everything the handle points at,
// kept at one address for as long as the handle lives.
class Easy {
 public:
  Easy(const HttpOptions& options, HttpRequest request, HttpCalls calls);
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;

  CURL* handle() const { return handle_.get(); }
  // Without a cancelled callback a transfer cannot be cancelled this way. The progress callback
  // and the engine's loop both ask, so the callback may run on either the thread performing the
  // transfer or the engine's.
  bool cancelRequested() const { return calls_.cancelled && calls_.cancelled(); }
  // The transfer was stopped from outside libcurl: it fails as cancelled.
  void markCancelled() { cancelled_ = true; }
  // The response once libcurl is done with `result`; throws HttpError (or
  // what a chunk sink threw) when the transfer failed.
  HttpResponse finish(CURLcode result);

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  const HttpRequest request_;
  const HttpCalls calls_;
  std::unique_ptr<CURL, EasyDeleter> handle_;
  std::unique_ptr<curl_slist, ListDeleter> headers_;
  // libcurl writes its detailed message here. While it is empty, finish falls back to the general
  // text for the result code.
  char errorText_[CURL_ERROR_SIZE] = "";
  HttpResponse response_;
  std::uint64_t received_ = 0;
  // Set at the first piece of body, so status and length are looked up once, before the chunk sink
  // first runs.
  bool started_ = false;
  bool tooLarge_ = false;
  bool cancelled_ = false;
  // Exceptions must not cross libcurl's C frames; kept and thrown after.
  std::exception_ptr error_;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

size_t Easy::onHeader(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Easy*>(self);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response (after an interim one or a redirect) starts afresh.
    t.response_.headers.clear();
    // In "HTTP/1.1 404 Not Found" the reason follows the second space. HTTP/2 has no reason
    // phrase, which leaves it empty.
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    t.response_.reason = second == std::string_view::npos ? "" : std::string(trim(line.substr(second + 1)));
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so a value may contain more of them. The blank line that
    // ends the headers has no colon and is passed over.
    t.response_.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                     std::string(trim(line.substr(colon + 1))));
  }
  return size * count;
}

size_t Easy::onBody(char* data, size_t size, size_t count, void* self) {
  auto& t = *static_cast<Easy*>(self);
  const size_t n = size * count;
  // Counts the bytes as delivered, after any content decoding, so a small compressed response
  // cannot unpack past the limit. A limit of 0 means none.
  if (t.request_.maxBodyBytes != 0 && t.received_ + n > t.request_.maxBodyBytes) {
    t.tooLarge_ = true;
    // Returning a count other than the one given makes libcurl abort with a write error; tooLarge_
    // keeps the real cause for finish.
    return 0;
  }
  t.received_ += n;
  // Without a sink the body is gathered in the response; with one it goes only to the sink and the
  // response's body stays empty.
  if (!t.calls_.onChunk) {
    t.response_.body.append(data, n);
    return n;
  }
  if (!t.started_) {
    t.started_ = true;
    // finish reads the status only after the transfer, which is too late for a sink that needs it
    // with the first chunk.
    curl_easy_getinfo(t.handle(), CURLINFO_RESPONSE_CODE, &t.response_.status);
    curl_off_t length = -1;
    // libcurl reports -1 for an unknown length, in which case contentLength stays unset.
    if (curl_easy_getinfo(t.handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      t.response_.contentLength = static_cast<std::uint64_t>(length);
    }
  }
  try {
    t.calls_.onChunk(t.response_, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), n));
  } catch (...) {
    t.error_ = std::current_exception();
    return 0;
  }
  return n;
}

int Easy::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Easy*>(self);
  if (t.cancelRequested()) {
    t.cancelled_ = true;
    // Any value but zero makes libcurl abort the transfer.
    return 1;
  }
  return 0;
}

Easy::Easy(const HttpOptions& options, HttpRequest request, HttpCalls calls)
    : request_(std::move(request)), calls_(std::move(calls)), handle_(curl_easy_init()) {
  if (!handle_) throw HttpError("cannot start an HTTP request");
  CURL* h = handle_.get();
  const auto addHeader = [&](const std::string& line) {
    // On failure the append returns null and leaves the old list intact, so ownership is given up
    // only after success. Calling reset with the same head while still owning it would free the
    // list in use.
    curl_slist* next = curl_slist_append(headers_.get(), line.c_str());
    if (next == nullptr) throw HttpError("out of memory");
    headers_.release();
    headers_.reset(next);
  };
  // libcurl takes "Name;" as a header with an empty value, whereas "Name:" would remove the header
  // instead.
  for (const auto& [name, value] : request_.headers) addHeader(value.empty() ? name + ";" : name + ": " + value);
  if (request_.body) addHeader("Expect:");  // no 100-continue round trip

  curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps libcurl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_.get());
  // libcurl copies the strings it is given, so the options need not outlive this.
  if (!options.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
  if (!options.caFile.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    // Clears the default certificate directory, so that its certificates are not accepted
    // alongside those in caFile.
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (request_.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request_.method != "GET" || request_.body) {
    // The body options below make this a POST; the custom request only replaces the verb. A DELETE
    // without a body therefore goes out with an empty one.
    if (request_.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    const std::string& body = request_.body ? *request_.body : std::string();
    // The size must be set before the body is copied, because libcurl then copies that many bytes.
    // Otherwise it would stop at the first NUL.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (request_.acceptEncoding) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (request_.followRedirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  }
  // A timeout of zero sets no overall limit; the connection and stall limits below still apply.
  if (request_.timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout.count()));
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  // A transfer that stalls for a minute has failed, whatever its time limit.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  if (request_.maxBodyBytes != 0) {
    // Refuses a response early when its announced length is too large. onBody covers those that
    // announce none or grow when decoded.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.maxBodyBytes));
  }
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Easy::onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Easy::onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Easy::onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  // Progress calls are off by default, and onProgress is what notices a cancellation while libcurl
  // is working.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
}

// Call it once, after the transfer has ended, as it moves the response out. The recorded causes
// are tested before the result code, because libcurl reports a stop by a callback only as a
// general write or abort error.
HttpResponse Easy::finish(CURLcode result) {
  CURL* h = handle_.get();
  if (error_) std::rethrow_exception(error_);
  if (cancelled_) throw HttpError("request cancelled");
  if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
    const auto limit = request_.maxBodyBytes;
    // A limit of 8388608 reads as "8 MiB", one of 1000 as "1000 bytes".
    throw HttpError("the response is larger than " +
                    (limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes"));
  }
  if (result != CURLE_OK) throw HttpError(errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(result));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response_.status);
  if (!response_.contentLength) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      response_.contentLength = static_cast<std::uint64_t>(length);
    }
  }
  return std::move(response_);
}

}  // namespace

// Prefers the reason the server sent and uses the table when there is none, as with HTTP/2. A
// status outside the table gives an empty text.
std::string statusReason(const HttpResponse& response) {
  if (!response.reason.empty()) return response.reason;
  static constexpr std::pair<long, const char*> kReasons[] = {
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"}, {206, "Partial Content"},
      {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {413, "Content Too Large"}, {415, "Unsupported Media Type"},
      {429, "Too Many Requests"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}};
  for (const auto& [status, reason] : kReasons) {
    if (status == response.status) return reason;
  }
  return "";
}

// Blocks until the transfer ends and throws on failure. The request and the callbacks are copied
// into the Easy object.
HttpResponse httpRequest(const HttpOptions& options, const HttpRequest& request, const HttpCalls& calls) {
  initialiseCurl();
  Easy easy(options, request, calls);
  return easy.finish(curl_easy_perform(easy.handle()));
}

struct TransferEngine::State {
  struct Job {
    // Held by pointer, so a job can move from the queue to the running map while the addresses
    // given to libcurl stay valid.
    std::unique_ptr<Easy> easy;
    Done done;
  };
  CURLM* multi = nullptr;
  // Guards incoming and stopping. The multi handle needs no lock: while the thread runs, only
  // serve drives it, and other threads just call curl_multi_wakeup, which libcurl allows from any
  // thread.
  std::mutex mutex;
  std::deque<Job> incoming;  // started, not yet handed to libcurl
  bool stopping = false;
};

namespace {

void complete(std::unique_ptr<Easy> easy, const TransferEngine::Done& done, CURLcode result, bool cancelled) {
  if (cancelled) easy->markCancelled();
  HttpResponse response;
  std::exception_ptr failure;
  try {
    response = easy->finish(result);
  } catch (...) {
    failure = std::current_exception();
  }
  // The handle and the request's callbacks are released before done runs, so nothing of the
  // transfer is in use by then.
  easy.reset();
  try {
    done(std::move(response), failure);
  } catch (...) {
    // Nothing may end the engine's thread; the caller's answer is its own affair.
  }
}

}  // namespace

TransferEngine::TransferEngine() : state_(std::make_unique<State>()) {
  initialiseCurl();
  state_->multi = curl_multi_init();
  if (state_->multi == nullptr) throw HttpError("cannot start the transfer engine");
  // Started last, so the thread finds the multi handle ready and a failure above leaves no thread
  // to join.
  thread_ = std::thread([this] { serve(); });
}

TransferEngine::~TransferEngine() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  // Wakes the loop so that it sees the flag at once. The join then waits until unfinished
  // transfers have been reported as cancelled, and only after that may the multi handle be freed.
  curl_multi_wakeup(state_->multi);
  thread_.join();
  curl_multi_cleanup(state_->multi);
}

void TransferEngine::start(const HttpOptions& options, HttpRequest request, HttpCalls calls, Done done) {
  std::unique_ptr<Easy> easy;
  try {
    easy = std::make_unique<Easy>(options, std::move(request), std::move(calls));
  } catch (...) {
    // A request that cannot be set up is reported on the caller's thread, before start returns.
    // Other outcomes are reported on the engine's thread.
    done({}, std::current_exception());
    return;
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->incoming.push_back({std::move(easy), std::move(done)});
  }
  curl_multi_wakeup(state_->multi);
}

// Call it after setting a cancel flag, so the loop asks again now and not when its wait runs out.
void TransferEngine::wake() { curl_multi_wakeup(state_->multi); }

void TransferEngine::serve() {
  CURLM* multi = state_->multi;
  std::map<CURL*, State::Job> running;
  const auto end = [&](std::map<CURL*, State::Job>::iterator it, CURLcode result, bool cancelled) {
    // The handle must leave the multi handle before the Easy object that owns it is destroyed in
    // complete.
    curl_multi_remove_handle(multi, it->first);
    auto job = std::move(it->second);
    running.erase(it);
    complete(std::move(job.easy), job.done, result, cancelled);
  };
  while (true) {
    std::deque<State::Job> fresh;
    bool stopping = false;
    {
      std::lock_guard lock(state_->mutex);
      // Taking the whole queue keeps the lock short. Callbacks run without it, so done may itself
      // call start.
      fresh.swap(state_->incoming);
      stopping = state_->stopping;
    }
    for (auto& job : fresh) {
      CURL* handle = job.easy->handle();
      if (stopping || curl_multi_add_handle(multi, handle) != CURLM_OK) {
        // This handle was never added, so it is completed directly and needs no removal.
        complete(std::move(job.easy), job.done, CURLE_FAILED_INIT, stopping);
        continue;
      }
      running.emplace(handle, std::move(job));
    }
    // A cancelled transfer ends here at once, whatever libcurl waits for;
    // at the end every transfer does.
    for (auto it = running.begin(); it != running.end();) {
      // Taken beforehand, because end erases the current element; the map's other iterators stay
      // valid.
      const auto next = std::next(it);
      if (stopping || it->second.easy->cancelRequested()) end(it, CURLE_ABORTED_BY_CALLBACK, true);
      it = next;
    }
    if (stopping) return;
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode result = message->data.result;  // the message goes with the handle
      if (const auto it = running.find(message->easy_handle); it != running.end()) end(it, result, false);
    }
    // Returns on network activity, on a wake-up or after a second, which bounds how long a cancel
    // flag set without wake goes unnoticed here.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace yazvil
