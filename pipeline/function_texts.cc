/*
 * Walks a source's functions and, for each one that passes the line choice, describes it; when its
 * body closes, it converts the body with one shared EngineBodyConverter, writes the diagram as
 * UTF-8 rows into memory and rewrites the row ends. Each text goes to the caller's visitor before
 * the walk goes on, so the visitor can end the walk by throwing.
 */
#include "pipeline/function_texts.h"

#include <memory>

#include "pipeline/diagram_writer.h"
#include "platform/byte_stream.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

// The diagram writer ends rows as files want them; a program reading the
// text wants LF alone.
std::string RowsEndedByLf(const std::string& crlf_rows) {
  std::string rows;
  rows.reserve(crlf_rows.size());
  for (size_t i = 0; i < crlf_rows.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (crlf_rows[i] == '\r' && i + 1 < crlf_rows.size() &&
        crlf_rows[i + 1] == '\n') {
      continue;
    }
    rows += crlf_rows[i];
  }
  return rows;
}

class TextCollector : public FunctionVisitor {
 public:
  TextCollector(std::string_view source, int width, DrawDeadline deadline,
                int only_line, const FunctionTextVisitor& each)
      : source_(source),
        converter_(width, deadline),
        only_line_(only_line),
        each_(each) {}

  void OnFunction(const FoundFunction& f) override {
    if (!IsChosenLine(f, only_line_)) return;
    FunctionText text;
    text.function = DescribeFunction(f, source_);
    if (f.closed) {
      std::string crlf_rows;
      TextWriter out(MemorySink(&crlf_rows));
      // The writer ends every row with CR LF, so it writes into a string whose row ends are
      // rewritten afterwards.
      WriteDiagram(converter_.Convert(f.body_text), TextMode::Utf8Mode, out);
      out.Close();
      text.diagram = RowsEndedByLf(crlf_rows);
    }
    each_(std::move(text));
  }

 private:
  std::string_view source_;
  EngineBodyConverter converter_;
  int only_line_;
  const FunctionTextVisitor& each_;
};

}  // namespace

void DrawEachFunctionText(std::string_view source, int width,
                          const std::vector<std::string>& only_functions,
                          int only_line, const FunctionTextVisitor& each,
                          DrawDeadline deadline,
                          const MacroTable* active_only) {
  TextCollector collector(source, width, deadline, only_line, each);
  // Names in only_functions are filtered by WalkSource; the collector applies only the line
  // choice.
  WalkSource(source, only_functions, collector, {active_only, true});
}

}  // namespace qvb
