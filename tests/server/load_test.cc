// Many clients at once, each opening a new connection per request as the
// conversion run does: every answer right, no error, no stall.
#include <gtest/gtest.h>

#include "client/soap_client.h"
#include "server/conversion_server.h"
#include "tests/client/conversion_clients.h"

namespace qvb {
namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 2000;

TEST(LoadTest, EightClientsWithANewConnectionPerRequest) {
  ConversionServer server;
  server.Start("127.0.0.1", 0);
  const testing::ClientTally tally = testing::RunConversionClients(
      SoapClientFactory(ServiceAddress{"127.0.0.1", server.Port()}), kClients,
      kRequestsPerClient);

  EXPECT_EQ(tally.failed, 0) << tally.first_failure;
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_EQ(tally.stalled, 0);
  EXPECT_EQ(tally.right, kClients * kRequestsPerClient);
}

}  // namespace
}  // namespace qvb
