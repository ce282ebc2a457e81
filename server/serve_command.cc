/*
 * Runs the server in the foreground. A log guarded by a mutex keeps request lines from the
 * server's threads whole. The stop signal is set up before the server starts its threads, and it
 * is awaited before the drain.
 */
#include "server/serve_command.h"

#include <mutex>

#include "platform/host_port.h"
#include "platform/memory_tuning.h"
#include "protocol/service_binding.h"
#include "server/conversion_server.h"
#include "server/request_log.h"
#include "server/stop_signal.h"

namespace qvb {
namespace {

// Workers answer at the same time; whole lines keep them readable.
class StreamLog : public RequestObserver {
 public:
  explicit StreamLog(std::ostream& out) : out_(out) {}

  void OnRequest(const RequestRecord& record) override {
    std::string line = FormatRequestRecord(record);
    // The line end is added before Write, so each record goes out under one lock and cannot
    // interleave with another.
    line.push_back('\n');
    Write(line);
  }

  void Write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << line << std::flush;
  }

 private:
  std::ostream& out_;
  std::mutex mutex_;
};

}  // namespace

int RunServeCommand(const std::string& host, int port, int threads,
                    std::ostream& log, const TrustedProxies& trusted) {
  // A server lives on after its bursts: what they held goes back.
  GiveLargeBuffersBack();
  StopSignal stop;
  StreamLog stream_log(log);
  ConversionServer server;
  server.SetObserver(&stream_log);
  server.SetTrustedProxies(trusted);
  server.Start(host, port, threads);
  stream_log.Write("serving http://" + JoinHostPort(host, server.Port()) +
                   kServicePath + " (up to " +
                   std::to_string(server.Capacity()) + " connections)\n");
  // Blocks until SIGINT or SIGTERM; Stop then drains before "stopped" is written.
  stop.Wait();
  server.Stop();
  stream_log.Write("stopped\n");
  return 0;
}

}  // namespace qvb
