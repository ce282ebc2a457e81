// One body through a service client: ConvertBody, and the SoapBodyConverter
// that the desktop's runs and `vons convert` with VONS_SERVICE go through.
#include "client/convert_body.h"

#include <string>
#include <vector>

#include "client/soap_body_converter.h"
#include "gtest/gtest.h"
#include "platform/errors.h"
#include "tests/client/fake_service.h"

namespace qvb {
namespace {

std::u16string Bracketed(const std::u16string& body) {
  return u"<" + body + u">";
}

TEST(ConvertBodyTest, WidensAndNarrowsByteForByte) {
  FakeService service([](const std::u16string&) {
    return std::u16string{0x00DA, 0x00C4, 0x00BF, 0x2502};
  });
  ServiceCallState call;
  std::string diagram = "old";
  ConvertBody(std::string("\x41\x3C\x26\xE4", 4), service.Factory(), &call,
              &diagram);
  EXPECT_EQ(service.calls(),
            (std::vector<std::u16string>{{0x41, 0x3C, 0x26, 0xE4}}));
  EXPECT_EQ(diagram, std::string("\xDA\xC4\xBF\x02", 4));
  EXPECT_EQ(service.live_clients(), 1);
  call.Reset();
  EXPECT_EQ(service.live_clients(), 0);
}

TEST(ConvertBodyTest, FailureLeavesTheDiagramUnchanged) {
  FakeService service(Bracketed, /*fail_at=*/1);
  ServiceCallState call;
  std::string diagram = "previous";
  EXPECT_THROW(ConvertBody("x;}", service.Factory(), &call, &diagram),
               ServiceError);
  EXPECT_EQ(diagram, "previous");
}

// A new client for each body, none alive between bodies or after a
// failure, so that no connection stays open once a run has ended.
TEST(SoapBodyConverterTest, OneClientPerBodyReleasedOnEveryEnd) {
  FakeService service(Bracketed, /*fail_at=*/3);
  SoapBodyConverter converter(service.Factory());
  EXPECT_EQ(converter.Convert(std::string("a\xE4;}", 4)),
            std::string("<a\xE4;}>", 6));
  EXPECT_EQ(service.live_clients(), 0);
  EXPECT_EQ(converter.Convert("b;}"), "<b;}>");
  EXPECT_THROW(converter.Convert("c;}"), ServiceError);
  EXPECT_EQ(service.live_clients(), 0);
  EXPECT_EQ(service.clients_made(), 3);
  EXPECT_EQ(service.live_at_creation(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(service.calls(),
            (std::vector<std::u16string>{u"a\u00E4;}", u"b;}", u"c;}"}));
}

}  // namespace
}  // namespace qvb
