#include "server/embedded_service.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace qvb {
namespace {

constexpr char kLoopback[] = "127.0.0.1";

// The services alive, oldest first; the address published is the last
// one's. Guarded by LiveMutex() together with the publishing itself, so
// that the published address always names a running server.
std::mutex& LiveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<const EmbeddedService*>& Live() {
  static std::vector<const EmbeddedService*> live;
  return live;
}

void PublishYoungest() {
  const auto& live = Live();
  if (live.empty()) {
    SetEmbeddedServiceAddress(std::nullopt);
  } else {
    SetEmbeddedServiceAddress(live.back()->Address());
  }
}

}  // namespace

EmbeddedService::EmbeddedService(
    const std::function<void(ConversionServer&)>& configure, int threads) {
  if (configure) configure(server_);
  server_.Start(kLoopback, 0, threads);
  address_.host = kLoopback;
  address_.port = server_.Port();
  std::lock_guard<std::mutex> lock(LiveMutex());
  Live().push_back(this);
  PublishYoungest();
}

EmbeddedService::~EmbeddedService() {
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    PublishYoungest();
  }
  server_.Stop();
}

}  // namespace qvb
