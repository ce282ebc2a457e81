/*
 * Drives one accepted connection through a chain of asynchronous callbacks: ReadHead and OnHead,
 * SendContinue when asked, ReadBody and OnBody, HandOver, Write, WriteSome and OnWritten, then
 * Linger, DropSome and Finish. Each callback captures shared_from_this, so the session lives
 * exactly as long as some operation is pending. One steady_timer guards every step: Arm sets a
 * deadline whose expiry cancels the socket's operation and sets timed_out_, and a generation
 * counter turns a stale expiry into a no-op. An answer's bytes are charged to the host's answer
 * budget from Write until they are written or the session is destroyed.
 */
#include "server/http_session.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <utility>

#include "server/content_decoding.h"
#include "server/duration_text.h"
#include "server/embed_route.h"
#include "server/service_routes.h"

namespace qvb {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

// Bytes read from the socket at a time; a head or body larger than this
// arrives in several reads.
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

// The flat_buffer's limit allows the largest header section plus one read chunk of read-ahead.
HttpSession::HttpSession(asio::ip::tcp::socket socket, SessionHost& host)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      host_(host),
      buffer_(kMaxHeaderBytes + kReadChunk) {}

// Gives back the answer's share of the budget if the session dies while an answer is still
// charged.
HttpSession::~HttpSession() { ReleaseAnswer(); }

void HttpSession::Start() {
  // The header deadline counts from this moment, not from the first byte.
  accepted_at_ = Clock::now();
  error_code ignored;
  // When the peer address cannot be read, peer_ stays empty and Record logs no client address.
  const auto peer = socket_.remote_endpoint(ignored);
  if (!ignored) peer_ = peer.address().to_string();
  // With Nagle's delay off, the last small segment of an answer goes out without waiting for an
  // acknowledgment.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  ReadHead();
}

void HttpSession::Arm(Clock::time_point deadline) {
  // A new generation makes any earlier wait, even one whose expiry is already queued, return
  // without cancelling anything.
  const unsigned generation = ++timer_generation_;
  timed_out_ = false;
  timer_.expires_at(deadline);
  timer_.async_wait([self = shared_from_this(), generation](error_code error) {
    // For example, Arm takes generation 3 and Disarm bumps it to 4; if the wait for 3 had already
    // fired before its cancel, its handler still runs without error but sees 3 != 4 and leaves the
    // socket alone.
    if (error || generation != self->timer_generation_) return;
    self->timed_out_ = true;
    error_code ignored;
    // The pending read or write then completes with operation_aborted; its handler checks
    // timed_out_ first to tell a deadline from a client that left.
    self->socket_.cancel(ignored);
  });
}

void HttpSession::Disarm() {
  ++timer_generation_;
  timer_.cancel();
}

// A fresh parser for the request, and a deadline counted from the accept, so a client trickling
// header bytes cannot extend it.
void HttpSession::ReadHead() {
  parser_.emplace();
  PrepareParser(*parser_);
  Arm(accepted_at_ + host_.Limits().header_deadline);
  http::async_read_header(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](error_code error, size_t) {
        self->OnHead(error);
      });
}

void HttpSession::OnHead(const error_code& error) {
  // Read before anything else, because a deadline also ends the read with operation_aborted, which
  // the check below would otherwise take for a client that left.
  const bool timed_out = timed_out_;
  Disarm();
  if (timed_out) {
    Refuse(408, "request header section not received within " +
                    DurationText(host_.Limits().header_deadline));
    return;
  }
  if (error == http::error::end_of_stream ||
      error == http::error::partial_message ||
      error == asio::error::connection_reset ||
      error == asio::error::operation_aborted) {
    // Gone before its request was whole: there is no one to answer.
    Finish();
    return;
  }
  if (error) {
    HeadRefusal refusal = RefusalForHeadError(error);
    Refuse(refusal.status, std::move(refusal.reason));
    return;
  }
  // The body deadline counts from the end of the header section.
  head_done_ = Clock::now();
  body_deadline_ = head_done_ + host_.Limits().body_deadline;
  std::optional<HeadRefusal> refusal = CheckHead(*parser_, &head_);
  // Set even when the head is refused, so Refuse and Record use its path and method.
  head_known_ = true;
  forwarded_for_ = FindHeader(head_.headers, "X-Forwarded-For");
  if (refusal) {
    Refuse(refusal->status, std::move(refusal->reason));
    return;
  }
  ApplyBodyLimit(head_, *parser_);
  // A request whose body is empty or arrived with the head is complete now; one that expects
  // 100-continue gets the interim line first, or its client would not send the body.
  if (parser_->is_done()) {
    HandOver();
  } else if (head_.expects_continue) {
    SendContinue();
  } else {
    ReadBody();
  }
}

void HttpSession::SendContinue() {
  // Only the write is bounded here; the body read after it arms its own deadline.
  Arm(Clock::now() + kWriteLimit);
  asio::async_write(socket_,
                    asio::buffer(kContinueLine, sizeof kContinueLine - 1),
                    [self = shared_from_this()](error_code error, size_t) {
                      self->Disarm();
                      if (error) {
                        self->Finish();
                      } else {
                        self->ReadBody();
                      }
                    });
}

void HttpSession::ReadBody() {
  // The earlier of the two deadlines wins: with the head done at t=0 and a 60 s body deadline, a
  // read starting at t=55 is armed for min(60, 65) = 60 s.
  Arm(std::min(body_deadline_, Clock::now() + kIdleReadLimit));
  http::async_read_some(socket_, buffer_, *parser_,
                        [self = shared_from_this()](error_code error, size_t) {
                          self->OnBody(error);
                        });
}

void HttpSession::OnBody(const error_code& error) {
  const bool timed_out = timed_out_;
  Disarm();
  // Updated after each read, so a refused request logs how much of its body arrived.
  request_bytes_ = parser_->get().body().size();
  if (timed_out) {
    // Which deadline fired is told from the clock: at or past body_deadline_ it was the whole-body
    // limit, otherwise the idle limit.
    if (Clock::now() >= body_deadline_) {
      Refuse(408, "request body not received within " +
                      DurationText(host_.Limits().body_deadline));
    } else {
      Refuse(408,
             "no request bytes received for " + DurationText(kIdleReadLimit));
    }
    return;
  }
  if (error == http::error::body_limit) {
    Refuse(413, TooLargeText(head_.path));
    return;
  }
  if (error) {
    Refuse(400, "the request body could not be read");
    return;
  }
  if (parser_->is_done()) {
    HandOver();
  } else {
    // Each read re-arms the idle limit, so a body arriving steadily is read until the parser is
    // done or the body deadline passes.
    ReadBody();
  }
}

void HttpSession::HandOver() {
  // The whole request is in: from here on it costs a drawing thread, and
  // the connection nothing but its descriptor until the answer is ready.
  PlainRequest request;
  request.method = head_.method;
  request.path = head_.path;
  request.query = head_.query;
  request.headers = std::move(head_.headers);
  request.peer = peer_;
  std::string raw = std::move(parser_->get().body());
  // Dropping the parser frees its buffers; head_ stays valid for the drawing task because the task
  // holds the session.
  parser_.reset();
  request_bytes_ = raw.size();
  // A GET or HEAD without a body converts no request (the page, the WSDL,
  // the health check, whose probe body is drawn in microseconds): answered
  // here, it never queues behind conversions, so the health check tells
  // the truth while every drawing thread is busy or waits for its share of
  // the byte budget.
  if (raw.empty() && (request.method == "GET" || request.method == "HEAD") &&
      !IsEmbedPath(request.path)) {
    PlainAnswer answer = host_.Answer(request);
    const int status = answer.status;
    Write(status,
          BuildAnswerBytes(std::move(answer), request.method == "HEAD"));
    return;
  }
  // Runs on a drawing thread, where it only reads head_ fields fixed since the head was checked;
  // the finished bytes are posted back so the socket, timer and budget charge are touched only on
  // the I/O thread.
  host_.Draw([self = shared_from_this(), request = std::move(request),
              raw = std::move(raw)]() mutable {
    // Decompression happens here, off the I/O thread, bounded by the same limit as the raw body,
    // so a compressed body that expands too far is refused 413 like an overlong one.
    DecodedBody decoded = DecodeContent(self->head_.content_encoding,
                                        std::move(raw), self->head_.body_limit);
    PlainAnswer answer;
    if (decoded.status == DecodeStatus::kTooLarge) {
      answer =
          ServiceRoutes::Refusal(request.path, 413, TooLargeText(request.path));
    } else if (decoded.status == DecodeStatus::kBroken) {
      answer =
          ServiceRoutes::Refusal(request.path, 400,
                                 "the request body is not whole " +
                                     self->head_.content_encoding + " data");
    } else {
      request.body = std::move(decoded.body);
      answer = self->host_.Answer(request);
    }
    const int status = answer.status;
    AnswerBytes bytes =
        BuildAnswerBytes(std::move(answer), request.method == "HEAD");
    asio::post(self->socket_.get_executor(),
               [self, status, bytes = std::move(bytes)]() mutable {
                 self->Write(status, std::move(bytes));
               });
  });
}

void HttpSession::Refuse(int status, std::string reason) {
  // Before the head is known there is no path to choose the error's form by, and no method, so a
  // HEAD cannot be told apart and the body is sent.
  PlainAnswer answer = ServiceRoutes::Refusal(
      head_known_ ? std::string_view(head_.path) : std::string_view(), status,
      std::move(reason));
  Write(status, BuildAnswerBytes(std::move(answer),
                                 head_known_ && head_.method == "HEAD"));
}

void HttpSession::Write(int status, AnswerBytes answer) {
  status_ = status;
  answer_ = std::move(answer);
  sent_ = 0;
  // Releases any earlier charge before taking the new one, so a session holds at most one answer
  // against the budget.
  ReleaseAnswer();
  charged_ = answer_.size();
  host_.AnswerBudget().Charge(charged_);
  WriteSome();
}

void HttpSession::ReleaseAnswer() {
  if (charged_ == 0) return;
  host_.AnswerBudget().Release(charged_);
  charged_ = 0;
}

void HttpSession::WriteSome() {
  Arm(Clock::now() + kWriteLimit);
  // sent_ runs across head then body: with a 200-byte head, a 1000-byte body and sent_ 350,
  // in_head is 200, the head buffer is empty and the body resumes at byte 150.
  const size_t in_head = std::min(sent_, answer_.head.size());
  const std::array<asio::const_buffer, 2> rest = {
      asio::buffer(answer_.head) + in_head,
      asio::buffer(answer_.body) + (sent_ - in_head)};
  socket_.async_write_some(
      rest, [self = shared_from_this()](error_code error, size_t bytes) {
        self->OnWritten(error, bytes);
      });
}

void HttpSession::OnWritten(const error_code& error, size_t bytes) {
  Disarm();
  sent_ += bytes;
  // A write may take only part of the buffers; the rest is written with a fresh write deadline
  // each time.
  if (!error && sent_ < answer_.size()) {
    WriteSome();
    return;
  }
  // Logged before answer_ is cleared, because Record measures the sent body from answer_'s sizes.
  host_.Log(Record());
  answer_ = AnswerBytes();
  ReleaseAnswer();
  if (error) {
    Finish();
  } else {
    Linger();
  }
}

RequestRecord HttpSession::Record() const {
  RequestRecord record;
  record.time = std::chrono::system_clock::now();
  record.status = status_;
  record.request_bytes = request_bytes_;
  // Counts only body bytes that went out: with a 200-byte head, sent_ 120 gives 0 and sent_ 350
  // gives 150, capped at the body's size.
  record.response_bytes =
      sent_ <= answer_.head.size()
          ? 0
          : std::min(sent_ - answer_.head.size(), answer_.body.size());
  // Without a parsed head there is no forwarded header to consult, so the raw peer address is
  // logged.
  if (head_known_) {
    record.remote = peer_.empty() ? std::string()
                                  : host_.ClientAddress(peer_, forwarded_for_);
    record.method = head_.method;
    record.path = head_.path;
  } else {
    record.remote = peer_;
  }
  // Timed from the end of the header section, or from the accept when the head never arrived.
  record.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      Clock::now() - (head_known_ ? head_done_ : accepted_at_));
  return record;
}

void HttpSession::Linger() {
  error_code ignored;
  // Shutting the sending side tells the client the answer is complete while its remaining bytes
  // can still be read.
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  Arm(Clock::now() + kLingerTime);
  DropSome();
}

void HttpSession::DropSome() {
  // Reads and drops until the client closes or the linger time is over
  // (the timer cancels the read).
  socket_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](
                                                    error_code error, size_t) {
    // Any error ends the linger: the client closed, the connection failed, or the linger timer
    // cancelled the read.
    if (error) {
      self->Finish();
    } else {
      self->DropSome();
    }
  });
}

void HttpSession::Finish() {
  // Ended is reported to the host at most once per session.
  if (finished_) return;
  finished_ = true;
  // Cancelling the timer lets its pending wait complete, so the handler's hold on the session is
  // dropped promptly.
  Disarm();
  error_code ignored;
  socket_.close(ignored);
  host_.Ended();
}

}  // namespace qvb
