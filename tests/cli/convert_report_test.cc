#include "cli/convert_report.h"

#include <sstream>
#include <string>

#include "gtest/gtest.h"

namespace qvb {
namespace {

TEST(ConvertReportTest, ProgressOnATerminal) {
  std::ostringstream err;
  {
    ConvertReport report(err, "x.c", /*progress=*/true);
    report.OnFunctionDone(1, 1);
    report.OnBodyNotClosed(7);
    report.OnFunctionDone(2, 300);  // too soon to be shown, but the last
  }
  EXPECT_EQ(err.str(),
            "\r1 function done, 1 byte read"
            "\r\033[Kvons: x.c:7: function body not closed\n"
            "\r1 function done, 1 byte read"
            "\r2 functions done, 300 bytes read\n");
}

TEST(ConvertReportTest, ResultOnStandardOutputClearsTheProgressLine) {
  std::ostringstream err;
  {
    ConvertReport report(err, "x.c", /*progress=*/true);
    report.OnFunctionDone(1, 10);
    report.OnOutputStarts();
    report.OnFunctionDone(2, 20);
  }
  EXPECT_EQ(err.str(), "\r1 function done, 10 bytes read\r\033[K");
}

TEST(ConvertReportTest, ElsewhereOnlyTheUnclosedBodies) {
  std::ostringstream err;
  {
    ConvertReport report(err, "<stdin>", /*progress=*/false);
    report.OnFunctionDone(1, 10);
    report.OnBodyNotClosed(3);
    report.OnOutputStarts();
  }
  EXPECT_EQ(err.str(), "vons: <stdin>:3: function body not closed\n");
}

}  // namespace
}  // namespace qvb
