/*
 * Turns UTF-16 values into SOAP 1.1 envelope bytes and reads request and answer envelopes back
 * into values, reporting every failure as a ServiceError. The builders paste fixed envelope text
 * around escaped values: AppendXmlEscaped writes each value, and BuildCallEnvelope serves both the
 * request and the successful answer. The readers hand the bytes to ParseSoapMessage and run
 * CheckEnvelope on the root. They then walk the Body by local name, and ReadStringValue extracts
 * the final string. Every node pointer lives only as long as the XmlDocPtr that owns the tree, so
 * values are copied out as strings before the reader returns.
 */
#include "protocol/soap_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/utf8.h"
#include "protocol/ascii_case.h"
#include "protocol/service_binding.h"
#include "protocol/soap_parse.h"

namespace qvb {
namespace {

// CheckEnvelope compares this against the namespace URI of the root, so any prefix bound to it is
// accepted.
constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

// Longest excerpt of XML text put into a message, so that a 64 MiB answer
// cannot turn into a 64 MiB error box.
constexpr size_t kMaxExcerptBytes = 2000;

// Printable ASCII that needs no escape, and the two-byte characters, which
// carry every box code of a diagram.
bool IsPlain(char16_t u, bool in_attribute) {
  if (u < 0x80) {
    return u >= 0x20 && u != '<' && u != '>' && u != '&' &&
           !(in_attribute && u == '"');
  }
  // Units 0x80 to 0x7FF become exactly two UTF-8 bytes; surrogates, U+FFFE and U+FFFF are all
  // above this and go through NextCodePoint instead.
  return u < 0x800;
}

}  // namespace

void AppendXmlEscaped(std::u16string_view text, std::string& out,
                      bool in_attribute) {
  size_t i = 0;
  while (i < text.size()) {
    // Runs of plain units, the bulk of any body or diagram, go in one step.
    size_t run = i;
    while (run < text.size() && IsPlain(text[run], in_attribute)) ++run;
    if (run > i) {
      const size_t at = out.size();
      // Sizes for the worst case of two bytes per unit and shrinks afterwards; e.g. "aé" reserves
      // 4 bytes and keeps 3 ('a', 0xC3, 0xA9).
      out.resize(at + 2 * (run - i));
      char* p = out.data() + at;
      for (size_t k = i; k < run; ++k) {
        const char16_t u = text[k];
        if (u < 0x80) {
          *p++ = static_cast<char>(u);
        } else {
          *p++ = static_cast<char>(0xC0 | (u >> 6));
          *p++ = static_cast<char>(0x80 | (u & 0x3F));
        }
      }
      out.resize(static_cast<size_t>(p - out.data()));
      i = run;
      // Without this break NextCodePoint would be called past the end; otherwise the unit at i is
      // known not to be plain.
      if (i == text.size()) break;
    }
    // Consumes the non-plain unit (or pair) and advances i, which is what moves the outer loop on.
    char32_t cp = NextCodePoint(text, &i);
    switch (cp) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      // Only reached in attribute mode, since in character data IsPlain passes '"' through
      // unescaped.
      case '"':
        out += "&quot;";
        break;
      // A literal CR would reach the reader as LF after line-end normalization; the reference
      // keeps it a CR.
      case '\r':
        out += "&#13;";
        break;
      case '\t':
      case '\n':
        out.push_back(static_cast<char>(cp));
        break;
      default:
        // The remaining C0 controls, which XML 1.0 cannot carry in any form.
        if (cp < 0x20) {
          out.push_back(' ');
        } else if (cp == 0xFFFE || cp == 0xFFFF) {
          AppendUtf8(0xFFFD, out);
        } else {
          AppendUtf8(cp, out);
        }
    }
  }
}

namespace {

constexpr char kEnvelopeOpen[] =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body"
    " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr char kEnvelopeClose[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Builds "<NS1:{operation} xmlns:NS1=..."><{param} xsi:type="xsd:string">
// {value}</{param}></NS1:{operation}>" inside the envelope.
std::string BuildCallEnvelope(std::string_view operation,
                              std::string_view param,
                              std::u16string_view value) {
  std::string out;
  // The 160 bytes cover the operation, parameter and namespace text; two bytes per unit matches
  // the run copy's worst case for plain text.
  out.reserve(sizeof(kEnvelopeOpen) + sizeof(kEnvelopeClose) + 160 +
              2 * value.size());
  out += kEnvelopeOpen;
  out += "<NS1:";
  out += operation;
  out += " xmlns:NS1=\"";
  out += kServiceNamespace;
  out += "\"><";
  out += param;
  out += " xsi:type=\"xsd:string\">";
  AppendXmlEscaped(value, out);
  out += "</";
  out += param;
  out += "></NS1:";
  out += operation;
  out += ">";
  out += kEnvelopeClose;
  return out;
}

// A null libxml2 string reads as empty, so absent names and namespaces compare as "".
std::string Chars(const xmlChar* s) {
  return s ? reinterpret_cast<const char*>(s) : "";
}

std::string LocalName(const xmlNode* node) { return Chars(node->name); }

std::string NamespaceOf(const xmlNode* node) {
  return node->ns ? Chars(node->ns->href) : "";
}

xmlNode* FirstElementChild(xmlNode* node) {
  for (xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return c;
  }
  return nullptr;
}

// The value of the attribute with local name `name` in any namespace.
std::optional<std::string> AttributeByLocalName(const xmlNode* node,
                                                const char* name) {
  for (xmlAttr* a = node->properties; a; a = a->next) {
    if (Chars(a->name) == name) {
      // With inLine set to 1, entity references in the value are substituted with text; the
      // returned buffer is libxml2-allocated and must be released with xmlFree.
      xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
      std::string value = Chars(v);
      xmlFree(v);
      return value;
    }
  }
  return std::nullopt;
}

std::string NodeXml(xmlNode* node) {
  xmlBuffer* buf = xmlBufferCreate();
  // Level 0 and format 0 add no indentation, so the dump is the node's markup without
  // reformatting.
  xmlNodeDump(buf, node->doc, node, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  xmlBufferLength(buf));
  xmlBufferFree(buf);
  return out;
}

// Depth-first in document order over siblings and their descendants, so the first element carrying
// a matching id in any namespace wins.
xmlNode* FindById(xmlNode* node, std::string_view id) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    auto value = AttributeByLocalName(node, "id");
    if (value && *value == id) return node;
    if (xmlNode* found = FindById(node->children, id)) return found;
  }
  return nullptr;
}

// The string value of a parameter or result element: multi-reference
// values followed, a single text child exactly as parsed, no children
// empty, anything else the XML text of the children.
std::u16string ReadStringValue(xmlNode* element, std::string_view what) {
  auto href = AttributeByLocalName(element, "href");
  // Only an href of '#' plus at least one character counts as a reference; anything else leaves
  // the element to be read itself.
  if (href && href->size() > 1 && (*href)[0] == '#') {
    std::string id = href->substr(1);
    xmlNode* target = FindById(xmlDocGetRootElement(element->doc), id);
    if (!target) {
      throw ServiceError("The SOAP " + std::string(what) +
                         " refers to the value #" + id +
                         " but holds no element with that id");
    }
    // One hop only: an href on the target is not followed again.
    element = target;
  }
  xmlNode* first = element->children;
  if (!first) return u"";
  // A lone text child is returned as parsed; mixed content is re-serialized, so a parameter
  // holding a<b/> reads back as the text "a<b/>".
  if (!first->next && first->type == XML_TEXT_NODE) {
    const char* text = reinterpret_cast<const char*>(first->content);
    return Utf8ToUtf16(text ? std::string_view(text) : std::string_view());
  }
  std::string xml;
  for (xmlNode* c = first; c; c = c->next) xml += NodeXml(c);
  return Utf8ToUtf16(xml);
}

void CheckEnvelope(xmlNode* root, std::string_view what) {
  const std::string invalid = "Invalid SOAP " + std::string(what) + ": ";
  if (!root) throw ServiceError(invalid + "it has no document element");
  if (LocalName(root) != "Envelope" || NamespaceOf(root) != kEnvelopeNs) {
    std::string ns = NamespaceOf(root);
    throw ServiceError(
        invalid + "expected the element Envelope in namespace " + kEnvelopeNs +
        ", found " + LocalName(root) +
        (ns.empty() ? " in no namespace" : " in namespace " + ns));
  }
  // Any child counts here, including whitespace text, so an Envelope holding only spaces passes
  // this check.
  if (!root->children) throw ServiceError(invalid + "its Envelope is empty");
}

}  // namespace

std::string BuildRequestEnvelope(std::u16string_view s_in) {
  return BuildCallEnvelope(kOperationName, kParameterName, s_in);
}

std::string BuildResponseEnvelope(std::u16string_view result) {
  // The answer wraps the value in the operation name plus "Response", with a child named return.
  return BuildCallEnvelope(std::string(kOperationName) + "Response", "return",
                           result);
}

std::string BuildFaultEnvelope(std::string_view faultcode,
                               std::string_view faultstring) {
  // Both strings arrive as UTF-8 and are widened so they go through the same escaping as call
  // values.
  std::string out = kEnvelopeOpen;
  out += "<SOAP-ENV:Fault><faultcode>";
  AppendXmlEscaped(Utf8ToUtf16(faultcode), out);
  out += "</faultcode><faultstring>";
  AppendXmlEscaped(Utf8ToUtf16(faultstring), out);
  out += "</faultstring></SOAP-ENV:Fault>";
  out += kEnvelopeClose;
  return out;
}

std::u16string ReadAnswerEnvelope(std::string_view body) {
  // The tree is owned by doc, so it is freed on every throw below.
  XmlDocPtr doc = ParseSoapMessage(body, "response");
  xmlNode* root = xmlDocGetRootElement(doc.get());
  CheckEnvelope(root, "response");

  bool seen_body = false, seen_header = false;
  std::optional<std::u16string> result;
  // Children are matched by local name only; elements other than Header and Body are skipped.
  for (xmlNode* child = root->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = LocalName(child);
    if (name == "Header") {
      if (seen_header) {
        throw ServiceError("Invalid SOAP response: it has a second Header");
      }
      seen_header = true;
      for (xmlNode* entry = child->children; entry; entry = entry->next) {
        if (entry->type != XML_ELEMENT_NODE) continue;
        auto must = AttributeByLocalName(entry, "mustUnderstand");
        // Nothing in a header is processed, so any entry demanding understanding with "1" or
        // "true" is refused; "0", "false" or no attribute passes.
        if (must && (*must == "1" || *must == "true")) {
          throw ServiceError("The SOAP response header entry " +
                             LocalName(entry) +
                             " must be understood but was not handled");
        }
      }
    } else if (name == "Body") {
      if (seen_body) {
        throw ServiceError("Invalid SOAP response: it has a second Body");
      }
      seen_body = true;
      xmlNode* response = FirstElementChild(child);
      if (!response) {
        throw ServiceError(
            "The SOAP response held no response element: its Body has no "
            "element child");
      }
      // A Fault is detected by local name only; the first faultstring child, matched
      // case-insensitively, becomes the message, or an empty message when none exists.
      if (LocalName(response) == "Fault") {
        std::string faultstring;
        for (xmlNode* c = response->children; c; c = c->next) {
          if (c->type == XML_ELEMENT_NODE &&
              EqualsNoCase(LocalName(c), "faultstring")) {
            xmlChar* text = xmlNodeGetContent(c);
            faultstring = Chars(text);
            xmlFree(text);
            break;
          }
        }
        throw ServiceError(faultstring);
      }
      xmlNode* chosen = nullptr;
      int element_children = 0;
      for (xmlNode* c = response->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        ++element_children;
        if (!chosen && (EqualsNoCase(LocalName(c), "Result") ||
                        EqualsNoCase(LocalName(c), "Return"))) {
          chosen = c;
        }
      }
      // A single element child wins whatever its name; with several, the first one named Result or
      // Return in any letter case is taken.
      if (element_children == 1) chosen = FirstElementChild(response);
      if (!chosen) {
        throw ServiceError(
            "The SOAP response has no result element: expected one child "
            "or one named Result or Return in " +
            Utf8Excerpt(NodeXml(response), kMaxExcerptBytes));
      }
      result = ReadStringValue(chosen, "response");
    }
  }
  if (!seen_body) {
    throw ServiceError(
        "The SOAP response held no response element: its Envelope has no "
        "Body");
  }
  // Safe to dereference: the Body branch either throws or sets result, and seen_body is true here.
  return *result;
}

SoapRequest ReadRequestEnvelope(std::string_view body) {
  XmlDocPtr doc = ParseSoapMessage(body, "request");
  xmlNode* root = xmlDocGetRootElement(doc.get());
  // Unlike the answer, the request's Header is not inspected, and the operation name is returned
  // for the caller to check.
  CheckEnvelope(root, "request");

  xmlNode* body_element = nullptr;
  for (xmlNode* child = root->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || LocalName(child) != "Body") {
      continue;
    }
    if (body_element) {
      throw ServiceError("Invalid SOAP request: it has a second Body");
    }
    body_element = child;
  }
  if (!body_element) {
    throw ServiceError("Invalid SOAP request: its Envelope has no Body");
  }
  xmlNode* operation = FirstElementChild(body_element);
  if (!operation) {
    throw ServiceError(
        "Invalid SOAP request: its Body has no operation element");
  }
  SoapRequest request;
  request.operation = LocalName(operation);
  request.operation_namespace = NamespaceOf(operation);
  for (xmlNode* c = operation->children; c; c = c->next) {
    // The parameter name is matched exactly and case-sensitively; the first match is read and any
    // other children are ignored.
    if (c->type == XML_ELEMENT_NODE && LocalName(c) == kParameterName) {
      request.s_in = ReadStringValue(c, "request");
      return request;
    }
  }
  throw ServiceError("Invalid SOAP request: the operation " +
                     request.operation + " has no " + kParameterName +
                     " parameter");
}

}  // namespace qvb
