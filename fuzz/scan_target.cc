#include "fuzz/scan_target.h"

#include <exception>
#include <memory>

#include "lex/source_lexer.h"
#include "pipeline/body_collector.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "testing/significant_bytes.h"

namespace qvb {
namespace {

// `text` as a TextWriter writes it with WriteLines.
std::string WithCrLf(std::string_view text) {
  std::string out;
  TextWriter writer(MemorySink(&out));
  writer.WriteLines(text);
  writer.Flush();
  return out;
}

bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() &&
         part.data() + part.size() <= whole.data() + whole.size();
}

// What NormaliseBody promises of every body text: no tab and no CR left,
// no blank or LF at the start, and an LF only where a directive ended or
// where the line end cut a literal short (a line that holds a quote); a
// directive may begin with the digraph %:.
std::string CheckBodyText(std::string_view text) {
  if (text.find_first_of("\t\r") != std::string_view::npos) {
    return "a tab or CR in the body text";
  }
  if (!text.empty() && (text[0] == ' ' || text[0] == '\n')) {
    return "a blank or LF at the start of the body text";
  }
  size_t line_start = 0;
  for (size_t lf = text.find('\n'); lf != std::string_view::npos;
       lf = text.find('\n', line_start)) {
    const std::string_view line = text.substr(line_start, lf - line_start);
    if (line.find_first_of("#\"'") == std::string_view::npos &&
        line.find("%:") == std::string_view::npos) {
      return "an LF in the body text that ends no directive";
    }
    line_start = lf + 1;
  }
  return "";
}

std::string At(const char* what, size_t offset) {
  return std::string(what) + " (body opening at byte " +
         std::to_string(offset) + ")";
}

// Every byte in exactly one token, the tokens in order, the lines counted.
std::string CheckTokens(std::string_view source) {
  SourceLexer lexer(source);
  size_t at = 0;
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    if (t.begin != at || t.end <= t.begin || t.end > source.size()) {
      return "the lexer's tokens do not tile the text at byte " +
             std::to_string(at);
    }
    at = t.end;
  }
  if (at != source.size()) return "the lexer stopped before the end";
  if (lexer.Next().kind != SourceTokenKind::kEnd) return "the lexer went on";
  if (lexer.line() != 1 + CountLineEnds(source)) {
    return "the lexer counted " + std::to_string(lexer.line()) + " lines";
  }
  return "";
}

std::string Walk(std::string_view source) {
  // What a run that keeps every body's text writes, and the significant
  // bytes of what a run that draws every body writes.
  std::string kept;
  TextWriter keep(MemorySink(&kept));
  std::string drawn;
  bool after_body = false;

  SourceLexer lexer(source);
  SourceScanner scanner;
  size_t copied_from = 0;
  for (;;) {
    const size_t scan_start = lexer.position();
    const ScanResult found = scanner.ScanToFunction(lexer, keep);
    keep.Flush();
    const std::string copied = kept.substr(copied_from);
    if (!found.found) {
      if (lexer.position() != source.size()) {
        return "the scanner found no body but stopped before the end";
      }
      drawn += Significant(copied, after_body);
      break;
    }
    const size_t open = lexer.position();
    const std::string_view opener = found.opener;
    if (open <= scan_start || !(opener == "{" || opener == "<%") ||
        !Within(opener, source) ||
        opener.data() + opener.size() != source.data() + open) {
      return At("the scanner stopped after no `{` of its own", open);
    }
    const size_t brace = open - opener.size();
    if (!Within(found.header_text, source) ||
        found.header_text.data() + found.header_text.size() !=
            source.data() + brace) {
      return At("the header line does not end at the `{`", open);
    }
    if (!Within(found.declaration, source) ||
        found.declaration.data() + found.declaration.size() >
            source.data() + brace) {
      return At("the declaration is not before the `{`", open);
    }
    if (!found.name.empty() && !Within(found.name, source)) {
      return At("the name is not in the source", open);
    }
    if (found.header_line < 1 || found.header_line > lexer.line()) {
      return At("the header line number is past the `{`", open);
    }

    std::string header_line;
    TextWriter header(MemorySink(&header_line));
    WriteHeaderLine(found, header);
    header.Flush();
    drawn += Significant(copied + header_line, after_body);

    const CollectedBody body = CollectFunctionBody(lexer, found.function_try);
    scanner.ResumeAfterBody(body.conditionals);
    if (body.raw.data() != source.data() + open ||
        lexer.position() != open + body.raw.size()) {
      return At("the raw text is not what the collector read", open);
    }
    if (body.closed) {
      if (body.raw.empty() ||
          !(body.raw.back() == '}' || body.raw.ends_with("%>"))) {
        return At("a closed body does not end in `}`", open);
      }
      if (body.body_text != (body.function_try
                                 ? NormaliseFunctionTryBody(body.raw)
                                 : NormaliseBody(body.raw))) {
        return At("the body text is not NormaliseBody of the raw text", open);
      }
      if (std::string fault = CheckBodyText(body.body_text); !fault.empty()) {
        return At(fault.c_str(), open);
      }
      // The `try` and braces a function-try-block's text adds are no bytes
      // of the source.
      drawn +=
          std::string(opener) + SignificantOfBodyText(NormaliseBody(body.raw));
      after_body = true;
    } else {
      if (lexer.position() != source.size()) {
        return At("an unclosed body stops before the end", open);
      }
      // The run writes the body's own text after the error line.
      drawn += Significant(
          WithCrLf(std::string(opener) + std::string(body.raw)), true);
    }

    keep.WriteLines(found.header_text);
    keep.Write(opener);
    keep.WriteLines(body.raw);
    keep.Flush();
    copied_from = kept.size();
  }

  if (kept != WithCrLf(source)) {
    return "the text kept is not the source: the scanner lost or repeated "
           "bytes";
  }
  if (drawn != Significant(source, false)) {
    return "the diagram file would not hold every significant byte of the "
           "source once and in order";
  }
  return "";
}

}  // namespace

std::string CheckScanFile(std::string_view input) {
  try {
    TextReader reader(MemorySource(std::string(input)));
    const std::string source = reader.ReadRest();
    std::string fault = CheckTokens(source);
    if (fault.empty()) fault = Walk(source);
    return fault;
  } catch (const std::exception& e) {
    // Memory sinks do not fail, so nothing may throw here.
    return std::string("the walk threw: ") + e.what();
  }
}

}  // namespace qvb
