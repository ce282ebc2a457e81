// The worker's side of a connection, over a socket pair: what the peer
// sees of writes and when, and how reads and writes fail.
#include "server/connection_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace qvb {
namespace {

using namespace std::chrono_literals;

class ConnectionStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ours_ = fds[0];
    peer_ = fds[1];
    ASSERT_EQ(fcntl(ours_, F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    close(ours_);
    if (peer_ >= 0) close(peer_);
  }

  ConnectionStream Stream(std::string received = "") {
    AcceptedConnection connection;
    connection.fd = ours_;
    connection.received = std::move(received);
    return ConnectionStream(
        std::move(connection),
        {ConnectionStream::Clock::now() + 10s, 2000ms, 2000ms});
  }

  // What the peer can read without waiting.
  std::string PeerReadsNow() {
    std::string got;
    char buffer[65536];
    for (;;) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 0) != 1) return got;
      ssize_t n = read(peer_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<size_t>(n));
    }
  }

  // Everything the peer reads until `size` bytes have come.
  std::string PeerReads(size_t size) {
    std::string got;
    char buffer[65536];
    while (got.size() < size) {
      ssize_t n = read(peer_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  int ours_ = -1;
  int peer_ = -1;
};

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

// A proxy passes a head on at once, so a head must not leave before its
// body: were the process to die between the two, the proxy's client would
// get a truncated answer.
TEST_F(ConnectionStreamTest, AHeadLeavesOnlyWithItsBody) {
  ConnectionStream stream = Stream();
  ASSERT_EQ(stream.write(kHead.data(), kHead.size()),
            static_cast<ssize_t>(kHead.size()));
  EXPECT_EQ(PeerReadsNow(), "");
  ASSERT_EQ(stream.write("hello", 5), 5);
  EXPECT_EQ(PeerReadsNow(), "");
  ASSERT_TRUE(stream.Flush());
  EXPECT_EQ(PeerReadsNow(), kHead + "hello");
  EXPECT_TRUE(stream.Flush()) << "nothing held is nothing to send";
  EXPECT_EQ(PeerReadsNow(), "");
}

TEST_F(ConnectionStreamTest, ABodyPastTheHoldGoesOutWithTheHeadInOrder) {
  std::string body(3 * ConnectionStream::kHoldBytes + 17, 'x');
  for (size_t i = 0; i < body.size(); i += 997) body[i] = 'y';
  std::string received;
  std::thread peer([&] { received = PeerReads(kHead.size() + body.size()); });
  {
    ConnectionStream stream = Stream();
    ASSERT_EQ(stream.write(kHead.data(), kHead.size()),
              static_cast<ssize_t>(kHead.size()));
    EXPECT_EQ(stream.write(body.data(), body.size()),
              static_cast<ssize_t>(body.size()));
    EXPECT_TRUE(stream.Flush());
  }
  peer.join();
  EXPECT_TRUE(received == kHead + body) << received.size();
}

// An interim answer such as 100 Continue is what the client waits for
// before it sends the body the server is about to read.
TEST_F(ConnectionStreamTest, WhatIsHeldLeavesBeforeAReadWaits) {
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string seen;
  std::thread peer([&] {
    seen = PeerReads(interim.size());
    (void)!write(peer_, "body", 4);
  });
  ConnectionStream stream = Stream();
  ASSERT_EQ(stream.write(interim.data(), interim.size()),
            static_cast<ssize_t>(interim.size()));
  char buffer[16];
  ssize_t n = stream.read(buffer, sizeof buffer);
  peer.join();
  EXPECT_EQ(seen, interim);
  ASSERT_EQ(n, 4) << static_cast<int>(stream.Failure());
  EXPECT_EQ(std::string(buffer, 4), "body");
}

TEST_F(ConnectionStreamTest, BytesReceivedWithTheHeadersComeFirst) {
  (void)!write(peer_, "-tail", 5);
  ConnectionStream stream = Stream("head");
  char buffer[16];
  std::string got;
  while (got.size() < 9) {
    ssize_t n = stream.read(buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "head-tail");
}

TEST_F(ConnectionStreamTest, APeerGoneFailsTheFlushWithoutASignal) {
  close(peer_);
  peer_ = -1;
  ConnectionStream stream = Stream();
  ASSERT_EQ(stream.write(kHead.data(), kHead.size()),
            static_cast<ssize_t>(kHead.size()));
  EXPECT_FALSE(stream.Flush());
  std::string big(2 * ConnectionStream::kHoldBytes, 'x');
  EXPECT_EQ(stream.write(big.data(), big.size()), -1);
}

TEST_F(ConnectionStreamTest, AQuietPeerEndsTheReadAfterTheIdleLimit) {
  AcceptedConnection connection;
  connection.fd = ours_;
  ConnectionStream stream(std::move(connection),
                          {ConnectionStream::Clock::now() + 10s, 50ms, 50ms});
  char buffer[4];
  EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);
  EXPECT_EQ(stream.Failure(), ReadFailure::kIdle);
}

}  // namespace
}  // namespace qvb
