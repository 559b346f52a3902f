// The HTTP service: requests the page may not make itself, to the feedback
// host over HTTPS only. The grant is in place; the handler comes with the
// HTTP client, which runs on the workers (yazvil/workers.h).
#include "service_groups.h"

namespace yazvil {

ServiceGroup httpService(std::string_view feedbackHost) {
  std::vector<UrlPattern> patterns;
  if (!feedbackHost.empty()) patterns.emplace_back("https://" + std::string(feedbackHost) + "/*");
  return {{{"fetch", Scope::addresses("url", std::move(patterns)), nullptr}}, {}};
}

}  // namespace yazvil
