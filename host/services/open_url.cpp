// The open-URL service: hands an address to the system's default handler,
// and brings the script that sends links meant for a new window there.
#include "service_groups.h"
#include "yazvil/arguments.h"
#include "yazvil/page_scripts.h"

namespace yazvil {

ServiceGroup openUrlService(HostPlatform& platform) {
  auto scope = Scope::addresses(
      "url", {UrlPattern("mailto:*"), UrlPattern("tel:*"), UrlPattern("http://*"), UrlPattern("https://*")});
  return {{{"openUrl", std::move(scope),
            [&platform](const nlohmann::json& args, const std::shared_ptr<Responder>& r) {
              // The address as parsed and checked (see Services::handle).
              const std::string& uri = stringArg(args, "url");
              if (auto error = platform.openUri(uri)) {
                r->fail("cannot open " + uri + ": " + *error);
              } else {
                r->succeed(nullptr);
              }
            }}},
          {page::kLinkInterception}};
}

}  // namespace yazvil
