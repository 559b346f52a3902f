// Fuzzes a bridge request from the page through the whole dispatch: size and
// nesting bounds, decoding, the grant check, the address check of a scoped
// operation and its handler. Any text ends in exactly one outcome that is
// JSON text, and a scoped handler only ever sees an address that passed
// its scope, in the form that reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "yazvil/bridge.h"
#include "yazvil/services.h"
#include "yazvil/url.h"

namespace {

// Names the broken rule, so a crash report says what went wrong.
void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "bridge_fuzz: %s\n", rule);
  std::abort();
}

class CountingResponder : public yazvil::Responder {
 public:
  int outcomes = 0;

 protected:
  void sendOutcome(const std::string& json) override {
    ++outcomes;
    require(nlohmann::json::accept(json), "an outcome that is not JSON");
  }
  void sendEvent(const std::string& json) override { require(nlohmann::json::accept(json), "an event that is not JSON"); }
};

yazvil::Services& services() {
  static yazvil::Services instance("main", [] {
    using yazvil::Scope, yazvil::UrlPattern;
    const auto open = [](const nlohmann::json& args, const std::shared_ptr<yazvil::Responder>& r) {
      const std::string& url = args.at("url").get_ref<const std::string&>();
      const auto parsed = yazvil::parseUrl(url);
      require(parsed && parsed->normalized == url, "a handler got an address that does not read back as itself");
      require(parsed->scheme == "https" || parsed->scheme == "mailto", "a handler got an address outside its scope");
      r->succeed(url);
    };
    const auto echo = [](const nlohmann::json& args, const std::shared_ptr<yazvil::Responder>& r) {
      r->event(args);
      r->succeed(args);
    };
    std::vector<yazvil::ServiceGroup> groups;
    groups.push_back({{{"openUrl", Scope::addresses("url", {UrlPattern("https://*/*"), UrlPattern("mailto:*")}), open},
                       {"getVersion", Scope::none(), echo}},
                      {}});
    return groups;
  }());
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto responder = std::make_shared<CountingResponder>();
  services().handle("main", "yazvil://app/index.html", text, responder);
  require(responder->outcomes == 1, "not exactly one outcome");
  return 0;
}
