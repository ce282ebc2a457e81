/*
 * Gives the fuzz targets a reference for the SOAP readers that is built on libxml2 and
 * hand-written Unicode code rather than on the readers themselves. ParseSoapOutline parses a
 * message with its own parser context, routes namespace errors through NoteNamespaceError into a
 * flag it owns, and records the Envelope's Header and Body counts and the first Body's first
 * element; NamespaceName turns libxml2's stored namespace names back into text. CodePoints and
 * Units convert between UTF-16 and code points, and AsCarried, CheckUtf8 and CheckUtfConversions
 * build on them to predict what an envelope carries and to test the shared converters.
 */
#include "fuzz/soap_message_checks.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>

#include "platform/utf8.h"
#include "protocol/soap_envelope_reader.h"

namespace qvb {
namespace {

constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct CtxtDeleter {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// Maps a null libxml2 string, such as a missing name, to an empty view, so callers compare without
// a null check.
std::string_view Chars(const xmlChar* s) {
  return s ? reinterpret_cast<const char*>(s) : "";
}

bool IsElement(const xmlNode* node, std::string_view local_name) {
  return node->type == XML_ELEMENT_NODE && Chars(node->name) == local_name;
}

xmlNode* FirstElementChild(xmlNode* node) {
  for (xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return c;
  }
  return nullptr;
}

bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The code points of `units`, an unpaired surrogate as U+FFFD.
std::u32string CodePoints(std::u16string_view units) {
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    // A high surrogate followed by a low one joins: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = U+1F600. Any other surrogate, such as a low one first or a high one at the end, becomes
    // U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(IsSurrogate(u) ? 0xFFFD : u);
    }
  }
  return out;
}

std::u16string Units(std::u32string_view code_points) {
  std::u16string out;
  for (char32_t c : code_points) {
    // U+1F600 leaves 0xF600, whose top ten bits 0x3D and low ten bits 0x200 give D83D DE00. A
    // U+FFFD from CodePoints stays one unit, so Units(CodePoints(s)) differs from s only where a
    // surrogate stood alone.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Whether the parse met a namespace error that makes a document not
// namespace-well-formed. libxml2 also counts a declaration whose name is
// not a valid URI reference, which the Namespaces recommendation only
// deprecates, so a reader may take such a document.
void NoteNamespaceError(void* ctx, xmlError* error) {
  // _private points at the flag that ParseSoapOutline set before parsing. The handler only sets it
  // and never clears it.
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  if (error->domain == XML_FROM_NAMESPACE && error->code != XML_WAR_NS_URI &&
      error->code != XML_WAR_NS_URI_RELATIVE) {
    *static_cast<bool*>(ctxt->_private) = true;
  }
}

// A namespace's name as XML reads it: libxml2 keeps a reference in a
// namespace declaration as a character reference ("&amp;" as "&#38;") in
// the name it gives.
std::string NamespaceName(const xmlNs* ns) {
  if (ns == nullptr) return "";
  std::string_view raw = Chars(ns->href);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    // Each "&#" with a later ';' is read as a character reference: "&#38;" yields decimal 38 and
    // "&#x26;" hexadecimal 0x26. The code point goes out as UTF-8 and i jumps to the ';'. Every
    // other unit is copied unchanged.
    const size_t end = raw.find(';', i);
    if (raw.substr(i, 2) == "&#" && end != std::string_view::npos) {
      const bool hex = i + 2 < raw.size() && raw[i + 2] == 'x';
      const std::string digits(
          raw.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2)));
      AppendUtf8(static_cast<char32_t>(
                     std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)),
                 out);
      i = end;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

}  // namespace

std::string ParseSoapOutline(std::string_view message, SoapOutline* outline) {
  *outline = SoapOutline();
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, CtxtDeleter> ctxt(xmlNewParserCtxt());
  if (!ctxt) return "no parser context";
  // The flag lives in this frame and is read through _private only during the parse below. The
  // document is declared later, so it is freed before the context.
  bool namespace_error = false;
  ctxt->_private = &namespace_error;
  ctxt->sax->serror = NoteNamespaceError;
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA |
                           XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                           XML_PARSE_HUGE;
  std::unique_ptr<xmlDoc, DocDeleter> doc(xmlCtxtReadMemory(
      ctxt.get(), message.data(), static_cast<int>(message.size()), nullptr,
      nullptr, kOptions));
  if (!doc || !ctxt->wellFormed) return "not well-formed XML";
  // libxml2 clears nsWellFormed on any namespace error, but the flag is set only for the errors
  // NoteNamespaceError counts. A document whose only namespace problems are URI warnings therefore
  // still passes.
  if (!ctxt->nsWellFormed && namespace_error) {
    return "not namespace-well-formed XML";
  }
  if (doc->intSubset || doc->extSubset) {
    return "a document type declaration";
  }
  xmlNode* root = xmlDocGetRootElement(doc.get());
  // The root's namespace is compared after NamespaceName undoes character references, so any
  // prefix spelling is accepted.
  if (!root || !IsElement(root, "Envelope") || !root->ns ||
      NamespaceName(root->ns) != kEnvelopeNs) {
    return "the root is not the SOAP 1.1 Envelope";
  }
  xmlNode* first_body = nullptr;
  // Only direct children of the Envelope are counted, by local name in any namespace, so callers
  // can judge duplicates. The operation comes from the first Body alone, skipping text and
  // comments before it.
  for (xmlNode* c = root->children; c; c = c->next) {
    if (IsElement(c, "Header")) ++outline->headers;
    if (IsElement(c, "Body")) {
      ++outline->bodies;
      if (!first_body) first_body = c;
    }
  }
  if (first_body) {
    if (xmlNode* op = FirstElementChild(first_body)) {
      outline->has_operation = true;
      outline->operation = Chars(op->name);
      outline->operation_namespace = NamespaceName(op->ns);
      for (xmlNode* c = op->children; c; c = c->next) {
        if (IsElement(c, "s_in")) outline->has_s_in = true;
      }
    }
  }
  return "";
}

std::u16string AsCarried(std::u16string_view value) {
  std::u32string code_points = CodePoints(value);
  for (char32_t& c : code_points) {
    // Unpaired surrogates are already U+FFFD from CodePoints. Here U+0001, for example, becomes
    // U+0020.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
    if (c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
  }
  return Units(code_points);
}

std::string CheckUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    size_t len = b < 0x80                 ? 1
                 : b >= 0xC2 && b <= 0xDF ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    // The allowed range of the second byte, which rules out overlong
    // forms, surrogates and code points past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // E0 80 80 fails because E0 raises its second byte's floor to 0xA0, which rules out overlong
    // forms. ED caps the second byte at 0x9F, which keeps out D800–DFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    // A sequence cut off by the end of the bytes fails here, before any continuation byte is read.
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = p[i + k] >= (k == 1 ? lo : 0x80) && p[i + k] <= (k == 1 ? hi : 0xBF);
    }
    if (!ok) return "ill-formed UTF-8 at byte " + std::to_string(i);
    i += len;
  }
  return "";
}

std::string CheckUtfConversions(std::string_view bytes) {
  const std::u16string units = Utf8ToUtf16(bytes);
  if (units.size() > bytes.size()) {
    return "Utf8ToUtf16 gave more units than bytes";
  }
  // Re-pairing changes nothing unless a surrogate stands alone.
  if (Units(CodePoints(units)) != units) {
    return "Utf8ToUtf16 gave an unpaired surrogate";
  }
  const std::string back = Utf16ToUtf8(units);
  if (!CheckUtf8(back).empty()) return "Utf16ToUtf8 gave ill-formed UTF-8";
  // Only well-formed input must come back byte for byte. Ill-formed input need only give
  // well-formed UTF-8.
  if (CheckUtf8(bytes).empty() && back != bytes) {
    return "well-formed UTF-8 does not survive Utf8ToUtf16 and back";
  }

  std::u16string le;
  // The same bytes are read again as little-endian UTF-16, two bytes per unit: "A\0" gives 0x0041.
  // An odd final byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    le.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  const std::string utf8 = Utf16ToUtf8(le);
  if (std::string fault = CheckUtf8(utf8); !fault.empty()) {
    return "Utf16ToUtf8 gave " + fault;
  }
  // Going back must give the UTF-16 input with its lone surrogates turned into U+FFFD, which is
  // the form Units(CodePoints(le)) produces.
  if (Utf8ToUtf16(utf8) != Units(CodePoints(le))) {
    return "UTF-16 does not survive Utf16ToUtf8 and back";
  }
  return "";
}

}  // namespace qvb
