#include "protocol/soap_parse.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/errors.h"
#include "protocol/soap_xml.h"

namespace qvb {
namespace {

// Longest excerpt of a source line put into a message.
constexpr size_t kMaxLineExcerptBytes = 60;

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

struct CtxtDeleter {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// What one parse noticed besides the tree.
struct ParseReport {
  bool has_doctype = false;
  bool has_error = false;
  std::string error_message;
  int error_line = 0;
};

// libxml2 calls the internal-subset handler as soon as it has read
// "<!DOCTYPE name", before any declaration of the subset is parsed.
void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  static_cast<ParseReport*>(ctxt->_private)->has_doctype = true;
  xmlStopParser(ctxt);
}

// Keeps the first error: later ones are usually echoes of it (a mismatched
// tag is followed by "premature end of data").
void KeepFirstError(void* ctx, xmlError* error) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  auto* report = static_cast<ParseReport*>(ctxt->_private);
  if (report->has_error || error->level < XML_ERR_ERROR) return;
  report->has_error = true;
  report->error_message = error->message ? error->message : "";
  report->error_line = error->line;
}

// libxml2 reports some failures outside the parser's context (a converter
// that rejects the text of the declared encoding, the I/O layer behind it)
// through the calling thread's structured error handler, and without one as
// lines on standard error, where they would break the server's
// one-line-per-request log and clutter the command line's. For the length
// of one parse, this thread's handler is the parse's own.
class ParseErrorScope {
 public:
  explicit ParseErrorScope(xmlParserCtxt* ctxt)
      : saved_handler_(xmlStructuredError),
        saved_context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(ctxt, KeepFirstError);
  }
  ~ParseErrorScope() {
    xmlSetStructuredErrorFunc(saved_context_, saved_handler_);
  }
  ParseErrorScope(const ParseErrorScope&) = delete;
  ParseErrorScope& operator=(const ParseErrorScope&) = delete;

 private:
  xmlStructuredErrorFunc saved_handler_;
  void* saved_context_;
};

// XML_PARSE_HUGE lifts the parser's own limit on nesting along with the one
// on text, so the nesting limit it had is kept here: deeper trees would only
// cost stack and time on the way to being refused anyway.
constexpr int kMaxElementDepth = 256;

void StartElementWithinDepth(void* ctx, const xmlChar* localname,
                             const xmlChar* prefix, const xmlChar* uri,
                             int nb_namespaces, const xmlChar** namespaces,
                             int nb_attributes, int nb_defaulted,
                             const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (ctxt->nameNr >= kMaxElementDepth) {
    auto* report = static_cast<ParseReport*>(ctxt->_private);
    if (!report->has_error) {
      report->has_error = true;
      report->error_message = "elements nested deeper than " +
                              std::to_string(kMaxElementDepth) + " levels";
      report->error_line = xmlSAX2GetLineNumber(ctx);
    }
    xmlStopParser(ctxt);
    return;
  }
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nb_namespaces, namespaces,
                        nb_attributes, nb_defaulted, attributes);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The start of line `line` (1-based) of `body`, for the parser's message.
std::string SourceLine(std::string_view body, int line) {
  size_t start = 0;
  for (int n = 1; n < line; ++n) {
    size_t lf = body.find('\n', start);
    if (lf == std::string_view::npos) return "";
    start = lf + 1;
  }
  size_t end = body.find('\n', start);
  std::string_view text =
      body.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                       : end - start);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  std::string out = Utf8Excerpt(text, kMaxLineExcerptBytes);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

}  // namespace

std::string Utf8Excerpt(std::string_view s, size_t limit) {
  if (s.size() <= limit) return std::string(s);
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end)) + "...";
}

XmlDocPtr ParseSoapMessage(std::string_view body, std::string_view what) {
  const std::string prefix = "The SOAP " + std::string(what) + " ";
  if (body.size() > kMaxXmlBytes) {
    throw ServiceError(prefix + "is too large: " + std::to_string(body.size()) +
                       " bytes, more than the limit of " +
                       std::to_string(kMaxXmlBytes) + " bytes (64 MiB)");
  }
  InitLibxml();
  std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw ServiceError(prefix + "cannot be read: out of memory");
  ParseReport report;
  ctxt->_private = &report;
  ctxt->sax->internalSubset = RefuseDoctype;
  ctxt->sax->serror = KeepFirstError;
  ctxt->sax->startElementNs = StartElementWithinDepth;
  // The diagram of a long body is one text node larger than the parser's
  // default 10 MB limit for a text node. The limit that guards us is our
  // own on the message's size above, and with the DOCTYPE refused there is
  // no entity that could expand past it.
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA |
                           XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                           XML_PARSE_HUGE;
  XmlDocPtr doc;
  {
    ParseErrorScope errors(ctxt.get());
    doc.reset(xmlCtxtReadMemory(ctxt.get(), body.data(),
                                static_cast<int>(body.size()), nullptr, nullptr,
                                kOptions));
  }
  if (report.has_doctype) {
    throw ServiceError(prefix +
                       "holds a document type declaration, which a SOAP "
                       "message must not carry");
  }
  if (!doc || !ctxt->wellFormed || report.has_error) {
    std::string message = prefix + "is not well-formed XML";
    if (report.has_error) {
      message += ": " + Trimmed(report.error_message);
      if (report.error_line > 0) {
        message += " (line " + std::to_string(report.error_line) + ": \"" +
                   SourceLine(body, report.error_line) + "\")";
      }
    }
    throw ServiceError(message);
  }
  return doc;
}

}  // namespace qvb
