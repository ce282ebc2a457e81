#include "server/conversion_server.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/errors.h"
#include "platform/host_port.h"
#include "platform/memory_tuning.h"
#include "protocol/soap_envelope_reader.h"
#include "server/connection_listener.h"
#include "server/http_session.h"
#include "server/json_api.h"
#include "server/open_file_limit.h"
#include "server/service_routes.h"

namespace qvb {
namespace {

namespace asio = boost::asio;

// Request bodies converted at the same time. The engine's working memory is
// a few tens of times the body, so this keeps a burst of the largest bodies
// to a few gigabytes; small bodies never wait.
constexpr size_t kConversionBudgetBytes = kMaxXmlBytes;

// A request from this size on leaves a heap worth giving back: its
// conversion grew its drawing thread's heap by megabytes of small blocks
// (a body of 6 MB by 50), which the allocator would keep for ever.
constexpr size_t kGiveBackAfterBodyBytes = size_t{1} << 20;

// The answer when routing threw: a Fault, or JSON on the API's paths.
PlainAnswer InternalError(const std::string& path, const std::string& what) {
  if (IsApiPath(path)) {
    return JsonErrorAnswer(500, "internal server error: " + what);
  }
  HttpAnswer fault =
      FaultAnswer("SOAP-ENV:Server", "internal server error: " + what);
  return MakeAnswer(fault.status, fault.content_type, std::move(fault.body));
}

}  // namespace

struct ConversionServer::Impl : SessionHost {
  RequestObserver* observer = nullptr;
  ServerLimits limits;
  TrustedProxies trusted;
  ByteBudget own_budget{kConversionBudgetBytes};
  ByteBudget* budget = &own_budget;
  DiagramDrawing draw;
  ThreadStarter start_thread;

  // While running:
  std::unique_ptr<ServiceRoutes> routes;
  std::unique_ptr<asio::io_context> io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>>
      work;
  std::unique_ptr<ConnectionListener> listener;
  std::unique_ptr<DrawingPool> pool;
  std::thread io_thread;
  std::atomic<int> port{0};
  std::atomic<int> capacity{0};
  std::atomic<bool> draining{false};

  std::mutex mutex;
  std::condition_variable changed;
  int sessions = 0;              // guarded by mutex
  bool listener_closed = false;  // guarded by mutex

  const ServerLimits& Limits() const override { return limits; }
  void Draw(std::function<void()> task) override {
    pool->Post(std::move(task));
  }
  PlainAnswer Answer(const PlainRequest& request) override;
  std::string ClientAddress(
      const std::string& peer,
      const std::optional<std::string>& forwarded_for) const override {
    return trusted.ClientAddress(peer, forwarded_for);
  }
  void Log(const RequestRecord& record) override {
    if (observer != nullptr) observer->OnRequest(record);
  }
  void Ended() override;
  ByteBudget& AnswerBudget() override { return *budget; }

  void Accept(asio::ip::tcp::socket socket);
  void StartThreads(int threads);
  // Ends the threads and frees what Start made; nothing may be in flight.
  void TearDown();
};

PlainAnswer ConversionServer::Impl::Answer(const PlainRequest& request) {
  PlainAnswer answer;
  try {
    answer = routes->Answer(request, draining.load());
  } catch (const std::exception& e) {
    answer = InternalError(request.path, e.what());
  } catch (...) {
    answer = InternalError(request.path, "unknown failure");
  }
  // All the conversion held is free by now but the answer, which is
  // mapped on its own.
  if (request.body.size() >= kGiveBackAfterBodyBytes) ReturnFreeMemory();
  return answer;
}

void ConversionServer::Impl::Accept(asio::ip::tcp::socket socket) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++sessions;
  }
  std::make_shared<HttpSession>(std::move(socket), *this)->Start();
}

void ConversionServer::Impl::Ended() {
  listener->Released();
  {
    std::lock_guard<std::mutex> lock(mutex);
    --sessions;
  }
  changed.notify_all();
}

void ConversionServer::Impl::StartThreads(int threads) {
  const ThreadStarter starter = start_thread ? start_thread : StartThread;
  pool = std::make_unique<DrawingPool>(threads > 0 ? threads : DefaultThreads(),
                                       starter);
  asio::io_context* context = io.get();
  io_thread = starter([context] { context->run(); });
}

void ConversionServer::Impl::TearDown() {
  work.reset();
  if (io_thread.joinable()) io_thread.join();
  pool.reset();
  listener.reset();
  io.reset();
  routes.reset();
  port.store(0);
  capacity.store(0);
}

ConversionServer::ConversionServer(DiagramDrawing draw, ByteBudget* budget)
    : ConversionServer(ServerOptions{std::move(draw), budget, {}}) {}

ConversionServer::ConversionServer(ServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->draw = std::move(options.draw);
  if (options.budget != nullptr) impl_->budget = options.budget;
  impl_->start_thread = std::move(options.start_thread);
}

ConversionServer::~ConversionServer() { Stop(); }

void ConversionServer::SetObserver(RequestObserver* observer) {
  impl_->observer = observer;
}

void ConversionServer::SetLimits(const ServerLimits& limits) {
  impl_->limits = limits;
}

void ConversionServer::SetTrustedProxies(TrustedProxies trusted) {
  impl_->trusted = std::move(trusted);
}

void ConversionServer::Start(const std::string& host, int port, int threads) {
  if (port < 0 || port > 65535) {
    throw UsageError("port " + std::to_string(port) +
                     " is out of range (0 to 65535)");
  }
  if (threads < 0) {
    throw UsageError("thread count " + std::to_string(threads) +
                     " is negative");
  }
  Stop();
  Impl& impl = *impl_;
  const int capacity = ConnectionCapacity(RaiseOpenFileLimit());
  impl.io = std::make_unique<asio::io_context>(1);
  try {
    impl.listener = std::make_unique<ConnectionListener>(*impl.io, host, port);
  } catch (...) {
    impl.io.reset();
    throw;
  }
  impl.draining.store(false);
  impl.listener_closed = false;
  impl.sessions = 0;
  RouteSettings settings;
  settings.draw = impl.draw;
  settings.bound_host_port = JoinHostPort(host, impl.listener->Port());
  settings.busy_after = impl.limits.budget_wait;
  settings.api_time_limit = impl.limits.api_time_limit;
  // Read on the I/O thread, which starts after the pool exists.
  settings.drawing_busy_for = [&impl] { return impl.pool->BusyFor(); };
  settings.stall_limit = impl.limits.stall_limit;
  impl.routes =
      std::make_unique<ServiceRoutes>(std::move(settings), *impl.budget);
  impl.work.emplace(impl.io->get_executor());
  impl.listener->Start(capacity, [&impl](asio::ip::tcp::socket socket) {
    impl.Accept(std::move(socket));
  });
  try {
    impl.StartThreads(threads);
  } catch (const std::system_error& e) {
    impl.TearDown();
    throw ServiceError("cannot start the server's threads: " +
                       e.code().message());
  }
  impl.port.store(impl.listener->Port());
  impl.capacity.store(capacity);
}

int ConversionServer::Port() const { return impl_->port.load(); }

int ConversionServer::Capacity() const { return impl_->capacity.load(); }

void ConversionServer::Stop() {
  Impl& impl = *impl_;
  if (impl.io == nullptr) return;
  // Health turns before the door closes, so that whoever finds the door
  // closed finds the health check failing too.
  impl.draining.store(true);
  asio::post(*impl.io, [&impl] {
    impl.listener->Close();
    {
      std::lock_guard<std::mutex> lock(impl.mutex);
      impl.listener_closed = true;
    }
    impl.changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.changed.wait(
        lock, [&impl] { return impl.listener_closed && impl.sessions == 0; });
  }
  impl.TearDown();
}

}  // namespace qvb
