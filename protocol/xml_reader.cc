#include "protocol/xml_reader.h"

#include <expat.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "protocol/ascii_case.h"

namespace qvb {
namespace {

// Longest excerpt of a source line put into a message.
constexpr size_t kMaxLineExcerptBytes = 60;

// Deeper trees only cost stack and time on the way to being refused by the
// readers of the envelopes anyway, whose documents are four levels deep.
constexpr int kMaxElementDepth = 256;

// Between a namespace URI and a local name in the names expat reports: a
// character that XML cannot carry at all, not even as a reference, so it
// can never be part of either.
constexpr char kNameSeparator = '\x01';

std::string Prefix(std::string_view what) {
  return "The SOAP " + std::string(what) + " ";
}

[[noreturn]] void ThrowMalformed(std::string_view what,
                                 const std::string& reason) {
  throw ServiceError(Prefix(what) + "is not well-formed XML: " + reason);
}

// --- The encoding -------------------------------------------------------

constexpr char kWrongEncoding[] =
    "encoding specified in XML declaration is incorrect";

struct IconvDeleter {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

std::string InputError(std::string_view rest) {
  std::string reason = "input conversion failed due to input error, bytes";
  for (size_t i = 0; i < rest.size() && i < 4; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X",
                  static_cast<unsigned char>(rest[i]));
    reason += hex;
  }
  return reason;
}

// Appends `text` in `encoding` to `out` as UTF-8.
void AppendConverted(std::string_view text, const std::string& encoding,
                     std::string_view what, std::string& out) {
  std::unique_ptr<void, IconvDeleter> cd;
  iconv_t opened = iconv_open("UTF-8", encoding.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    ThrowMalformed(what, "Unsupported encoding " + encoding);
  }
  cd.reset(opened);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  size_t done = out.size();
  out.resize(done + text.size() + text.size() / 2 + 16);
  while (in_left > 0) {
    char* to = out.data() + done;
    size_t out_left = out.size() - done;
    size_t r =
        iconv(static_cast<iconv_t>(cd.get()), &in, &in_left, &to, &out_left);
    done = static_cast<size_t>(to - out.data());
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() + in_left * 2 + 16);
      continue;
    }
    ThrowMalformed(what, InputError(std::string_view(in, in_left)));
  }
  out.resize(done);
}

bool IsEncodingNameChar(char c, bool first) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// The encoding named by the XML declaration at the start of `body`, and
// where the declaration ends; nullopt when there is no declaration or it
// names no encoding.
std::optional<std::string> DeclaredEncoding(std::string_view body,
                                            size_t* declaration_end,
                                            std::string_view what) {
  if (body.substr(0, 6) != "<?xml ") return std::nullopt;
  const size_t end = body.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  *declaration_end = end + 2;
  std::string_view declaration = body.substr(0, end);
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at = declaration.find_first_of("\"'", at);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string name(declaration.substr(at + 1, close - at - 1));
  // The name goes to the system's converters: only what XML allows there.
  for (size_t i = 0; i < name.size(); ++i) {
    if (!IsEncodingNameChar(name[i], i == 0)) {
      ThrowMalformed(what, "Invalid XML encoding name");
    }
  }
  return name;
}

}  // namespace

std::string_view Utf8Document(std::string_view body, std::string_view what,
                              std::string* scratch) {
  if (body.size() > kMaxXmlBytes) {
    throw ServiceError(Prefix(what) +
                       "is too large: " + std::to_string(body.size()) +
                       " bytes, more than the limit of " +
                       std::to_string(kMaxXmlBytes) + " bytes (64 MiB)");
  }
  auto starts = [&](std::string_view bytes) {
    return body.substr(0, bytes.size()) == bytes;
  };
  const char* utf16 = nullptr;
  size_t skip = 0;
  if (starts("\xFF\xFE")) {
    utf16 = "UTF-16LE";
    skip = 2;
  } else if (starts("\xFE\xFF")) {
    utf16 = "UTF-16BE";
    skip = 2;
  } else if (starts(std::string_view("<\0?\0", 4))) {
    utf16 = "UTF-16LE";
  } else if (starts(std::string_view("\0<\0?", 4))) {
    utf16 = "UTF-16BE";
  }
  scratch->clear();
  size_t declaration_end = 0;
  if (utf16 != nullptr) {
    AppendConverted(body.substr(skip), utf16, what, *scratch);
    // What the declaration names must be what the bytes are.
    std::optional<std::string> named =
        DeclaredEncoding(*scratch, &declaration_end, what);
    if (named && !EqualsNoCase(*named, "UTF-16") &&
        !EqualsNoCase(*named, utf16)) {
      ThrowMalformed(what, kWrongEncoding);
    }
    return *scratch;
  }
  const bool utf8_mark = starts("\xEF\xBB\xBF");
  if (utf8_mark) body.remove_prefix(3);
  declaration_end = 0;
  std::optional<std::string> encoding =
      DeclaredEncoding(body, &declaration_end, what);
  if (!encoding || EqualsNoCase(*encoding, "UTF-8") ||
      EqualsNoCase(*encoding, "US-ASCII") || EqualsNoCase(*encoding, "ASCII")) {
    return body;
  }
  if (utf8_mark || StartsWithNoCase(*encoding, "UTF-16") ||
      StartsWithNoCase(*encoding, "UTF-32") ||
      StartsWithNoCase(*encoding, "UCS-")) {
    ThrowMalformed(what, kWrongEncoding);
  }
  // The declaration itself is ASCII in every encoding it may name; the
  // parser is told the text is UTF-8, which overrides what it declares.
  scratch->assign(body.substr(0, declaration_end));
  AppendConverted(body.substr(declaration_end), *encoding, what, *scratch);
  return *scratch;
}

namespace {

// --- The parse ----------------------------------------------------------

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

XmlName SplitName(const XML_Char* name) {
  std::string_view s(name);
  const size_t sep = s.find(kNameSeparator);
  if (sep == std::string_view::npos) return XmlName{{}, s};
  return XmlName{s.substr(0, sep), s.substr(sep + 1)};
}

// One parse: expat's callbacks forwarded to the events, with the depth,
// the offsets and the first failure kept.
class Parse {
 public:
  Parse(XML_Parser parser, XmlEvents& events)
      : parser_(parser), events_(events) {}

  static void OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<Parse*>(self)->Guard([&](Parse& p) { p.Start(name, atts); });
  }
  static void OnEnd(void* self, const XML_Char*) {
    static_cast<Parse*>(self)->Guard([](Parse& p) { p.End(); });
  }
  static void OnText(void* self, const XML_Char* s, int len) {
    static_cast<Parse*>(self)->Guard([&](Parse& p) {
      p.events_.Text(p.depth_, std::string_view(s, static_cast<size_t>(len)));
    });
  }
  static void OnComment(void* self, const XML_Char*) {
    static_cast<Parse*>(self)->Guard(
        [](Parse& p) { p.events_.OtherMarkup(p.depth_); });
  }
  static void OnInstruction(void* self, const XML_Char*, const XML_Char*) {
    OnComment(self, nullptr);
  }
  static void OnDoctype(void* self, const XML_Char*, const XML_Char*,
                        const XML_Char*, int) {
    auto* p = static_cast<Parse*>(self);
    p->doctype_ = true;
    XML_StopParser(p->parser_, XML_FALSE);
  }

  // XML 1.0 has no other version; expat takes any name there.
  static void OnDeclaration(void* self, const XML_Char* version,
                            const XML_Char*, int) {
    auto* p = static_cast<Parse*>(self);
    if (version == nullptr) return;
    std::string_view v(version);
    bool ok = v.size() > 2 && v.substr(0, 2) == "1.";
    for (size_t i = 2; ok && i < v.size(); ++i) ok = v[i] >= '0' && v[i] <= '9';
    if (ok) return;
    p->bad_version_ = "Unsupported version '" + std::string(v) + "'";
    XML_StopParser(p->parser_, XML_FALSE);
  }

  bool doctype() const { return doctype_; }
  const std::string& bad_version() const { return bad_version_; }
  bool too_deep() const { return too_deep_; }
  std::exception_ptr failure() const { return failure_; }

 private:
  // Exceptions must not cross expat's C frames: the first one is kept and
  // the events end there, while the parse goes on to the end, so that a
  // message that is not well-formed says so whatever else is wrong with it.
  template <typename F>
  void Guard(F&& f) {
    if (failure_ || doctype_ || too_deep_) return;
    try {
      f(*this);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  void Start(const XML_Char* name, const XML_Char** atts) {
    if (depth_ >= kMaxElementDepth) {
      too_deep_ = true;
      XML_StopParser(parser_, XML_FALSE);
      return;
    }
    ++depth_;
    attributes_.clear();
    for (const XML_Char** a = atts; *a != nullptr; a += 2) {
      attributes_.push_back(XmlAttribute{SplitName(a[0]), a[1]});
    }
    XmlStart where;
    where.start = static_cast<size_t>(XML_GetCurrentByteIndex(parser_));
    where.content =
        where.start + static_cast<size_t>(XML_GetCurrentByteCount(parser_));
    contents_.push_back(where.content);
    events_.StartElement(depth_, SplitName(name), attributes_, where);
  }

  void End() {
    const int count = XML_GetCurrentByteCount(parser_);
    size_t content_end = contents_.back();
    size_t end = content_end;
    // An empty-element tag reports its end as an event of no bytes.
    if (count > 0) {
      content_end = static_cast<size_t>(XML_GetCurrentByteIndex(parser_));
      end = content_end + static_cast<size_t>(count);
    }
    contents_.pop_back();
    events_.EndElement(depth_, content_end, end);
    --depth_;
  }

  XML_Parser parser_;
  XmlEvents& events_;
  int depth_ = 0;
  std::vector<size_t> contents_;
  std::vector<XmlAttribute> attributes_;
  bool doctype_ = false;
  bool too_deep_ = false;
  std::string bad_version_;
  std::exception_ptr failure_;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The start of line `line` (1-based) of `text`, for the parser's message.
std::string SourceLine(std::string_view text, size_t line) {
  size_t start = 0;
  for (size_t n = 1; n < line; ++n) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) return "";
    start = lf + 1;
  }
  size_t end = text.find('\n', start);
  std::string_view row =
      text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                       : end - start);
  if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
  std::string out = Utf8Excerpt(row, kMaxLineExcerptBytes);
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

void ReadXml(std::string_view document, std::string_view what,
             XmlEvents& events) {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
      XML_ParserCreateNS("UTF-8", kNameSeparator));
  if (!parser)
    throw ServiceError(Prefix(what) + "cannot be read: out of memory");
  XML_Parser p = parser.get();
  Parse parse(p, events);
  XML_SetUserData(p, &parse);
  XML_SetElementHandler(p, Parse::OnStart, Parse::OnEnd);
  XML_SetCharacterDataHandler(p, Parse::OnText);
  XML_SetCommentHandler(p, Parse::OnComment);
  XML_SetProcessingInstructionHandler(p, Parse::OnInstruction);
  XML_SetStartDoctypeDeclHandler(p, Parse::OnDoctype);
  XML_SetXmlDeclHandler(p, Parse::OnDeclaration);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

  const XML_Status status = XML_Parse(
      p, document.data(), static_cast<int>(document.size()), XML_TRUE);
  if (parse.doctype()) {
    throw ServiceError(Prefix(what) +
                       "holds a document type declaration, which a SOAP "
                       "message must not carry");
  }
  std::string reason;
  if (!parse.bad_version().empty()) {
    reason = parse.bad_version();
  } else if (parse.too_deep()) {
    reason = "elements nested deeper than " + std::to_string(kMaxElementDepth) +
             " levels";
  } else if (status != XML_STATUS_OK) {
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(p));
    reason = Trimmed(text != nullptr ? text : "unknown error");
  } else {
    if (parse.failure()) std::rethrow_exception(parse.failure());
    return;
  }
  const auto line = static_cast<size_t>(XML_GetCurrentLineNumber(p));
  if (line > 0) {
    reason += " (line " + std::to_string(line) + ": \"" +
              SourceLine(document, line) + "\")";
  }
  ThrowMalformed(what, reason);
}

}  // namespace qvb
