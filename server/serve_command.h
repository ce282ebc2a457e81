// `vons serve`: the conversion service in the foreground until the
// operator stops it.
#ifndef QVB_SERVER_SERVE_COMMAND_H_
#define QVB_SERVER_SERVE_COMMAND_H_

#include <ostream>
#include <string>

#include "server/trusted_proxies.h"

namespace qvb {

// Serves on `host`:`port` with `threads` drawing threads (0: one per core),
// logging
// requests from the proxies `trusted` names for the client they forward
// for (trusted_proxies.h), until
// SIGINT or SIGTERM, then drains (ConversionServer::Stop: the health check
// fails, new connections are refused, the requests accepted are answered).
// Writes to `log`, one line each: "serving http://HOST:PORT<service path>
// (up to N connections)" once listening, a line per request (request_log.h),
// and "stopped" at the end. Returns 0 after a clean stop. Throws UsageError for
// a bad port or thread count and ServiceError when it cannot listen or start
// its threads. Call it before the process has started other threads (see
// StopSignal).
int RunServeCommand(const std::string& host, int port, int threads,
                    std::ostream& log,
                    const TrustedProxies& trusted = TrustedProxies());

}  // namespace qvb

#endif  // QVB_SERVER_SERVE_COMMAND_H_
