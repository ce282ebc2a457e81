// One connection of the conversion server, from its accept to its close:
// reads the head and then the body asynchronously on the I/O thread, hands
// the whole request to a drawing thread (a GET or HEAD without a body,
// which converts no request, is answered on the I/O thread; but an image
// link, which draws its picture), writes the answer
// back asynchronously, and closes gracefully. A connection carries one
// request.
//
// Time limits (ServerLimits): the header section must be in by the header
// deadline from the accept, the body by the body deadline from the end of
// the header section, and no read waits more than kIdleReadLimit for the
// next bytes; each is answered 408 with its reason. Refusals before the
// body (431, 400, 413, 414, 415) are answered at once.
#ifndef QVB_SERVER_HTTP_SESSION_H_
#define QVB_SERVER_HTTP_SESSION_H_

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/answer_bytes.h"
#include "server/byte_budget.h"
#include "server/plain_http.h"
#include "server/request_head.h"
#include "server/request_log.h"
#include "server/server_limits.h"

namespace qvb {

// What a session needs of its server.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual const ServerLimits& Limits() const = 0;
  // Runs `task` on a drawing thread. Thread-safe.
  virtual void Draw(std::function<void()> task) = 0;
  // The answer to a whole request, its body decoded: never throws (what
  // routing throws becomes a 500). Called on a drawing thread, or on the
  // I/O thread for a GET or HEAD without a body.
  virtual PlainAnswer Answer(const PlainRequest& request) = 0;
  // The address a request from `peer` is logged for (trusted_proxies.h).
  virtual std::string ClientAddress(
      const std::string& peer,
      const std::optional<std::string>& forwarded_for) const = 0;
  // Reports one answered or refused request. Called on any thread.
  virtual void Log(const RequestRecord& record) = 0;
  // Called on the I/O thread once the session's connection is closed.
  virtual void Ended() = 0;
  // What an answer waiting for its reader is counted against, from the
  // moment it is ready until it is written or dropped, so that slow
  // readers holding many answers make new conversions wait instead of
  // growing the server's memory past its budget.
  virtual ByteBudget& AnswerBudget() = 0;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Clock = std::chrono::steady_clock;

  // A read waits at most this long for the client's next bytes, a write
  // for the client to take more of its answer.
  static constexpr std::chrono::milliseconds kIdleReadLimit{10'000};
  static constexpr std::chrono::milliseconds kWriteLimit{10'000};
  // After the answer the connection is shut for writing, and what the
  // client still sends is read and dropped for this long, so that closing
  // with unread bytes does not reset the connection and destroy the answer
  // before the client has read it.
  static constexpr std::chrono::milliseconds kLingerTime{2'000};

  // `host` outlives the session.
  HttpSession(boost::asio::ip::tcp::socket socket, SessionHost& host);
  ~HttpSession();

  // Begins reading. Expects: called on the I/O thread, once.
  void Start();

 private:
  void ReadHead();
  void OnHead(const boost::system::error_code& error);
  void SendContinue();
  void ReadBody();
  void OnBody(const boost::system::error_code& error);
  void HandOver();
  void Refuse(int status, std::string reason);
  void Write(int status, AnswerBytes answer);
  // Gives back what the answer took of AnswerBudget(), once.
  void ReleaseAnswer();
  void WriteSome();
  void OnWritten(const boost::system::error_code& error, size_t bytes);
  void Linger();
  void DropSome();
  void Finish();
  // Cancels the socket's operation in progress at `deadline`; a later Arm
  // or Disarm replaces it.
  void Arm(Clock::time_point deadline);
  void Disarm();
  RequestRecord Record() const;

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  SessionHost& host_;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  RequestHead head_;
  bool head_known_ = false;
  bool timed_out_ = false;
  unsigned timer_generation_ = 0;
  std::string peer_;
  std::optional<std::string> forwarded_for_;
  Clock::time_point accepted_at_;
  Clock::time_point head_done_;
  Clock::time_point body_deadline_;
  size_t request_bytes_ = 0;
  AnswerBytes answer_;
  size_t charged_ = 0;  // of AnswerBudget(), for answer_
  int status_ = 0;
  size_t sent_ = 0;
  bool finished_ = false;
  std::array<char, 16 * 1024> drain_{};
};

}  // namespace qvb

#endif  // QVB_SERVER_HTTP_SESSION_H_
