/*
 * Tests the output of ConvertReport for one file and TreeReport for a tree by capturing their
 * error stream. With progress on, a counter line is redrawn in place after a carriage return; a
 * message first clears it with ESC [K, prints its own line, then redraws the last counter shown.
 * With progress off only problem lines appear. Each report lives in its own scope so that its
 * destructor runs before the text is checked.
 */
#include "cli/convert_report.h"

#include <sstream>
#include <string>

#include "cli/tree_report.h"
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
  // The last counter is written when the report is destroyed and ends with LF; words follow the
  // counts, so 1 gives "function" and 2 gives "functions".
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
  // OnOutputStarts clears the line and stops progress, so the count of 2 never appears and nothing
  // follows the clear.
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
  // Without progress the message has no leading carriage return or ESC [K.
  EXPECT_EQ(err.str(), "vons: <stdin>:3: function body not closed\n");
}

TEST(TreeReportTest, FilesOfAllAndEveryFailureOnItsLine) {
  std::ostringstream err;
  {
    TreeReport report(err, /*progress=*/true);
    // The total given here is the "of 3" in every counter.
    report.OnStart(3);
    report.OnFileDone(1, 1, 1);
    report.OnProblem("a.c: cannot open a.c: Permission denied");
    report.OnBodyNotClosed("b.c", 4);
    report.OnFileDone(3, 12, 4000);  // too soon to be shown, but the last
  }
  EXPECT_EQ(err.str(),
            "\r1 of 3 files, 1 function, 1 byte read"
            "\r\033[Kvons: a.c: cannot open a.c: Permission denied\n"
            "\r1 of 3 files, 1 function, 1 byte read"
            "\r\033[Kvons: b.c:4: function body not closed\n"
            "\r1 of 3 files, 1 function, 1 byte read"
            "\r3 of 3 files, 12 functions, 4000 bytes read\n");

  std::ostringstream pipe;
  {
    TreeReport report(pipe, /*progress=*/false);
    report.OnStart(1);
    report.OnProblem("a.c: gone");
    report.OnFileDone(1, 0, 0);
  }
  // Without progress a problem is still written with the same vons: prefix.
  EXPECT_EQ(pipe.str(), "vons: a.c: gone\n");
}

}  // namespace
}  // namespace qvb
