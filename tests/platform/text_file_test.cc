/*
 * Tests TextReader, TextWriter and the functions that open and create text files. Readers are
 * built over a MemorySource or opened from a path, and ReadAll drains one with Read until AtEnd.
 * Input ends at the physical end or at the first 0x1A byte, whichever comes first. Writers end
 * every line with CR LF. Open, create and write failures throw IoError, whose message gives the
 * operation, the path and the system's reason.
 */
#include <unistd.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

// Read is called only while AtEnd is false, so the 0x1A that Read returns at the end is never
// appended.
std::string ReadAll(TextReader& in) {
  std::string out;
  while (!in.AtEnd()) out.push_back(in.Read());
  return out;
}

// A NUL is ordinary data and only 0x1A ends the input. Position after ReadRest counts only the
// readable bytes: for "ab\x1Acd" it is 2, with the marker itself not counted.
TEST(TextReaderTest, InputEndsAtPhysicalEndOrFirst1A) {
  struct Case {
    std::string bytes;
    std::string readable;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"ab\x1A"
       "cd",
       "ab"},
      {"\x1A"
       "abc",
       ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    TextReader in(MemorySource(c.bytes));
    EXPECT_EQ(ReadAll(in), c.readable);
    EXPECT_TRUE(in.AtEnd());
    TextReader whole(MemorySource(c.bytes));
    EXPECT_EQ(whole.ReadRest(), c.readable);
    EXPECT_EQ(whole.Position(), c.readable.size());
  }
}

// Once at the marker, Read keeps returning 0x1A without advancing, so Position stays at 1, the
// index of the marker.
TEST(TextReaderTest, ReadAtEndGives1AAndDoesNotMoveOn) {
  TextReader in(MemorySource("x\x1Ay"));
  EXPECT_EQ(in.Read(), 'x');
  EXPECT_EQ(in.Read(), '\x1A');
  EXPECT_EQ(in.Read(), '\x1A');
  EXPECT_EQ(in.Position(), 1u);
  EXPECT_TRUE(in.AtEnd());
}

TEST(TextReaderTest, LargeInputCrossesBufferBoundaries) {
  std::string big(300000, 'q');
  // The single 'z' makes a lost, doubled or reordered byte anywhere before it show up as a
  // mismatch of the whole string.
  big[200001] = 'z';
  TextReader in(MemorySource(big));
  EXPECT_EQ(ReadAll(in), big);
}

// Each message is "cannot open" or "cannot create", then the path, then the system's text. Opening
// a directory already fails at open, and creating a file in a missing directory does not create
// that directory.
TEST(TextFileTest, FailuresNameThePathAndTheReason) {
  TempDir dir;
  const std::string missing = dir.path() + "missing.c";
  try {
    OpenTextFile(missing);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open " + missing + ": No such file or directory");
  }
  try {
    OpenTextFile(dir.path());
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open " + dir.path() + ": Is a directory");
  }
  const std::string in_missing_dir = dir.path() + "no/x.ns.txt";
  try {
    CreateTextFile(in_missing_dir);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + in_missing_dir +
                                         ": No such file or directory");
  }
}

TEST(TextFileTest, WriterTruncatesAndIsCompleteAfterClose) {
  TempDir dir;
  const std::string path = dir.path() + "out.txt";
  { std::ofstream(path) << "old content that must go"; }
  auto out = CreateTextFile(path);
  std::string big(100000, 'b');
  out->Put('a');
  out->Write(big);
  out->EndLine();
  // Close must have pushed out every byte before the file is reopened; the expected text is 'a',
  // 100000 'b's, then the CR LF from EndLine.
  out->Close();
  auto in = OpenTextFile(path);
  EXPECT_EQ(ReadAll(*in), "a" + big + "\r\n");
}

// LF, CR LF and a lone CR each become one CR LF, so "\r\r\n\n" holds three line ends. A last line
// without an end gets none added.
TEST(TextWriterTest, WriteLinesEndsEveryLineWithCrLf) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"x\r", "x\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    TextWriter writer(MemorySink(&out));
    writer.WriteLines(c.text);
    writer.Close();
    EXPECT_EQ(out, c.written) << c.text;
  }
}

TEST(TextFileTest, WriteFailureIsReported) {
  // /dev/full accepts opening but every write fails with "No space left on device"; the test is
  // skipped where the device cannot be written.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto out = CreateTextFile("/dev/full");
  // Write is expected to return normally here. The failure is expected from Close, the point where
  // the held bytes must reach the device.
  out->Write("some bytes");
  try {
    out->Close();
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot write /dev/full: No space left on device");
  }
}

}  // namespace
}  // namespace qvb
