/*
 * Configures a ConversionServer if asked, starts it on loopback at a port the system picks,
 * records that address, and stops the server on destruction.
 */
#include "server/embedded_service.h"

namespace qvb {
namespace {

constexpr char kLoopback[] = "127.0.0.1";

}  // namespace

EmbeddedService::EmbeddedService(
    const std::function<void(ConversionServer&)>& configure, int threads) {
  if (configure) configure(server_);
  server_.Start(kLoopback, 0, threads);
  address_.host = kLoopback;
  address_.port = server_.Port();
}

EmbeddedService::~EmbeddedService() { server_.Stop(); }

}  // namespace qvb
