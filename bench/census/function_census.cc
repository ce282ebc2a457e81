// Lists the function bodies the scanner and the body collector find in
// each file named on the command line, one line per body:
//
//   PATH <tab> HEADER_LINE <tab> OPEN_LINE <tab> CLOSE_LINE <tab> closed|open
//
// (lines from 1; CLOSE_LINE of an open body is the file's last line).
// scripts/ctags-census.sh compares this list with what Universal Ctags
// finds in the same files.
//
// Usage: function_census FILE...

#include <cstdio>
#include <exception>
#include <string>

#include "lex/source_lexer.h"
#include "pipeline/body_collector.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"

namespace {

void Census(const std::string& path) {
  const std::string source = qvb::OpenTextFile(path)->ReadRest();
  qvb::TextWriter out(qvb::NullSink());
  qvb::SourceLexer lexer(source);
  qvb::SourceScanner scanner;
  for (;;) {
    const qvb::ScanResult found = scanner.ScanToFunction(lexer, out);
    if (!found.found) break;
    const int open_line = lexer.line();
    const qvb::CollectedBody body =
        qvb::CollectFunctionBody(lexer, found.function_try);
    scanner.ResumeAfterBody(body.conditionals);
    std::printf("%s\t%d\t%d\t%d\t%s\n", path.c_str(), found.header_line,
                open_line, lexer.line(), body.closed ? "closed" : "open");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      Census(argv[i]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "function_census: %s\n", e.what());
      status = 1;
    }
  }
  return status;
}
