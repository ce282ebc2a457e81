// Reading one SOAP message as a stream of events, without a document tree
// and without risk: no network, no DTD, no entity but the predefined ones,
// no document type declaration at all, a size and a nesting limit, and time
// linear in every dimension of the message (attributes, names, depth, text).
// Every message of the parser goes into the error it throws, never to
// standard error. Internal to protocol/: the callers are the readers of the
// request and the answer envelopes.
#ifndef QVB_PROTOCOL_XML_READER_H_
#define QVB_PROTOCOL_XML_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

inline constexpr size_t kMaxXmlBytes = 64u << 20;

// An element's or an attribute's name: its namespace URI ("" when none)
// and its local name.
struct XmlName {
  std::string_view ns;
  std::string_view local;
};

struct XmlAttribute {
  XmlName name;
  std::string_view value;
};

// Where an element stands in XmlEvents::Document(): its start tag begins at
// `start` and its content at `content` (== end of the start tag).
struct XmlStart {
  size_t start = 0;
  size_t content = 0;
};

// What a parse calls, in document order. The views live only for the call.
// A handler may throw; no event follows, and the exception reaches the
// caller of ReadXml unchanged once the rest of the message has proved
// well-formed (else the parser's error wins).
class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  // `depth` is 1 for the document element.
  virtual void StartElement(int depth, XmlName name,
                            const std::vector<XmlAttribute>& attributes,
                            XmlStart where) = 0;
  // `content_end` is where the element's end tag begins (its content's end;
  // == where.content of an empty-element tag), `end` where it ends.
  virtual void EndElement(int depth, size_t content_end, size_t end) = 0;
  // Character data in UTF-8 (references resolved, line ends as XML reads
  // them), possibly in several pieces; `depth` is the enclosing element's.
  virtual void Text(int depth, std::string_view text) = 0;
  // A comment or processing instruction at `depth` (of its parent).
  virtual void OtherMarkup(int depth) = 0;
};

// The text of `body`, a SOAP message of kind `what` ("request" or
// "response"), in UTF-8: `body` itself when it is UTF-8 already (no
// declaration, or one of UTF-8 or US-ASCII, with or without a byte-order
// mark), else its text converted from the encoding its byte-order mark shows
// or its declaration names, kept in `*scratch`. Throws ServiceError:
//   over kMaxXmlBytes  "The SOAP <what> is too large: ..."
//   an encoding unknown, or bytes it does not allow
//                      "The SOAP <what> is not well-formed XML: ..."
std::string_view Utf8Document(std::string_view body, std::string_view what,
                              std::string* scratch);

// Parses `document`, UTF-8 as Utf8Document gives it, calling `events`; the
// offsets the events carry are offsets into `document`. Throws ServiceError:
//   a DOCTYPE          "The SOAP <what> holds a document type ..."
//   anything else the parser rejects
//                      "The SOAP <what> is not well-formed XML: <first
//                       error> (line N: "<line start>")"
// and whatever `events` throws. Safe to call from several threads at once.
void ReadXml(std::string_view document, std::string_view what,
             XmlEvents& events);

// `s` cut to at most `limit` bytes without splitting a UTF-8 sequence, with
// "..." after it when it was cut.
std::string Utf8Excerpt(std::string_view s, size_t limit);

}  // namespace qvb

#endif  // QVB_PROTOCOL_XML_READER_H_
