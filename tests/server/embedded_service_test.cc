// The embedded service: started inside the process, its address is where
// the client goes when VONS_SERVICE is unset, and it is withdrawn when the
// service ends.
#include "server/embedded_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>

#include "client/convert_body.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "protocol/byte_units.h"
#include "protocol/service_address.h"

namespace qvb {
namespace {

class EmbeddedServiceTest : public ::testing::Test {
 protected:
  // VONS_SERVICE is saved and unset, so CurrentServiceAddress falls back to the embedded service;
  // TearDown restores a saved value.
  void SetUp() override {
    if (const char* value = getenv("VONS_SERVICE")) saved_ = value;
    unsetenv("VONS_SERVICE");
  }
  void TearDown() override {
    if (saved_) setenv("VONS_SERVICE", saved_->c_str(), 1);
  }

  std::optional<std::string> saved_;
};

TEST_F(EmbeddedServiceTest, ConvertsThroughItsAddressUntilDestroyed) {
  const std::string body = "while (i < n) i++; return i; }";
  ServiceAddress address;
  {
    EmbeddedService service;
    address = service.Address();
    EXPECT_EQ(address.host, "127.0.0.1");
    EXPECT_GT(address.port, 0);
    // With VONS_SERVICE unset, the current address is the one passed in.
    EXPECT_EQ(CurrentServiceAddress(address).HostPort(), address.HostPort());

    ServiceCallState call;
    std::string diagram;
    ConvertBody(body, CurrentSoapClientFactory(address), &call, &diagram);
    EXPECT_EQ(diagram, Narrow(DrawDiagram(Widen(body))));
  }
  // Once the service is destroyed, its port no longer answers, so the call fails with
  // ServiceError.
  EXPECT_THROW(SoapClientFactory(address)()->CtoVoNS(u"x; }"), ServiceError);
}

TEST_F(EmbeddedServiceTest, TwoServicesAnswerApart) {
  auto outer = std::make_unique<EmbeddedService>();
  auto inner = std::make_unique<EmbeddedService>();
  // Each embedded service listens on its own port.
  EXPECT_NE(inner->Address().port, outer->Address().port);
  const ServiceAddress outer_address = outer->Address();
  inner.reset();
  // The outer service still answers after the inner one stopped.
  std::u16string body = u"x++; }";
  EXPECT_EQ(SoapClientFactory(outer_address)()->CtoVoNS(body),
            DrawDiagram(body));
}

TEST_F(EmbeddedServiceTest, VonsServiceStillWins) {
  EmbeddedService service;
  // The variable overrides the embedded address; it is unset again below, and TearDown restores
  // whatever value the process had.
  setenv("VONS_SERVICE", "conversion.example:8080", 1);
  EXPECT_EQ(CurrentServiceAddress(service.Address()).HostPort(),
            "conversion.example:8080");
  unsetenv("VONS_SERVICE");
}

TEST_F(EmbeddedServiceTest, ConfigureRunsBeforeTheStart) {
  int seen_port = -1;
  EmbeddedService service(
      [&](ConversionServer& server) { seen_port = server.Port(); });
  // The configure callback sees the server before Start, while its Port() is still 0.
  EXPECT_EQ(seen_port, 0);
}

}  // namespace
}  // namespace qvb
