/*
 * Turns a SOAP request or answer body into the one value it carries by streaming it through
 * ReadXml, which calls an XmlEvents object for each element start and end, each text and other
 * markup. RequestEvents and AnswerEvents check the envelope's shape as the events arrive, and
 * point ValueCapture objects at candidate value elements. A capture keeps only text, or offsets
 * into the document once markup appears. When the chosen element names its value by href,
 * WithValue parses the same document a second time with IdEvents. The public functions then turn
 * that value into UTF-16 or narrowed bytes.
 */
#include "protocol/soap_envelope_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/utf8.h"
#include "protocol/ascii_case.h"
#include "protocol/service_binding.h"

namespace qvb {
namespace {

// CheckRoot compares the Envelope's namespace URI with this string byte for byte, so an Envelope
// in any other namespace is refused.
constexpr char kEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

// Longest excerpt of XML text put into a message, so that a 64 MiB answer
// cannot turn into a 64 MiB error box.
constexpr size_t kMaxExcerptBytes = 2000;

// Matches on the local name alone, whatever the prefix, so "SOAP-ENV:mustUnderstand" and a bare
// "mustUnderstand" both match; the first such attribute wins, and nullopt means there is none.
std::optional<std::string_view> AttributeByLocalName(
    const std::vector<XmlAttribute>& attributes, std::string_view name) {
  for (const XmlAttribute& a : attributes) {
    if (a.name.local == name) return a.value;
  }
  return std::nullopt;
}

// The string value of one element as it streams by: its text while it
// holds nothing else, the XML of its content once it holds markup.
class ValueCapture {
 public:
  // The depths given to Begin are element depths counted from 1 at the root, so nonzero means the
  // element was found; this stays true after End, which is what lets IdEvents stop at its first
  // match.
  bool active() const { return depth_ != 0; }
  bool done() const { return done_; }

  // Records where the content starts, for the slice Value returns if markup turns up. An href "#x"
  // is kept as "x"; an href that is only "#" or lacks the "#" is ignored, and the element's own
  // content is the value.
  void Begin(int depth, const std::vector<XmlAttribute>& attributes,
             XmlStart where) {
    depth_ = depth;
    content_begin_ = where.content;
    auto href = AttributeByLocalName(attributes, "href");
    if (href && href->size() > 1 && (*href)[0] == '#') {
      href_ = std::string(href->substr(1));
    }
  }
  // The events of the document, fed to every capture; only those within
  // the captured element count.
  void Start(int depth) {
    // Only a child one level down needs to flag markup; deeper elements lie inside such a child,
    // which has already set it.
    if (active() && !done_ && depth == depth_ + 1) markup_ = true;
  }
  void Markup(int depth) {
    // Markup reported at the captured element's own depth, that is, directly inside it, switches
    // the value to its XML form, just as a child element does.
    if (active() && !done_ && depth == depth_) markup_ = true;
  }
  void Text(int depth, std::string_view text) {
    // Text is collected only until the first markup. After that, Value ignores text_ and slices
    // the document instead, so text on both sides of a child comes from the slice.
    if (active() && !done_ && depth == depth_ && !markup_) text_ += text;
  }
  // Returns true only at the captured element's own end; content_end closes the slice Value
  // returns.
  bool End(int depth, size_t content_end) {
    if (!active() || done_ || depth != depth_) return false;
    content_end_ = content_end;
    done_ = true;
    return true;
  }

  const std::optional<std::string>& href() const { return href_; }
  // The value, once done, in `document`, the text the offsets refer to.
  std::string_view Value(std::string_view document) const {
    // For <r>a<b/>c</r> the value is the six bytes a<b/>c as they stand in the document, not the
    // text "ac". The returned view points into text_ or into document, so it must be used while
    // both still exist.
    if (!markup_) return text_;
    return document.substr(content_begin_, content_end_ - content_begin_);
  }

 private:
  // 0 until Begin; then the captured element's depth, against which every event's depth is
  // compared.
  int depth_ = 0;
  bool done_ = false;
  bool markup_ = false;
  std::string text_;
  // Offsets into the document text being parsed, valid only for the same view that Value is given.
  size_t content_begin_ = 0;
  size_t content_end_ = 0;
  std::optional<std::string> href_;
};

// The checks every envelope gets: the document element is a SOAP 1.1
// Envelope, and not an empty one.
class EnvelopeEvents : public XmlEvents {
 public:
  // invalid_ is the common prefix of the shape errors, e.g. "Invalid SOAP response: " when what is
  // "response".
  explicit EnvelopeEvents(std::string_view what)
      : invalid_("Invalid SOAP " + std::string(what) + ": ") {}

 protected:
  // Called for every element start. A start at depth 2 is a child of the Envelope, and only the
  // depth-1 element's name and namespace are checked.
  void CheckRoot(int depth, XmlName name) {
    if (depth == 2) root_has_children_ = true;
    if (depth != 1) return;
    if (name.local != "Envelope" || name.ns != kEnvelopeNs) {
      throw ServiceError(
          invalid_ + "expected the element Envelope in namespace " +
          kEnvelopeNs + ", found " + std::string(name.local) +
          (name.ns.empty() ? " in no namespace"
                           : " in namespace " + std::string(name.ns)));
    }
  }
  // Text or other markup directly inside the Envelope also counts as content, so an Envelope
  // holding it is not reported as empty.
  void NoteRootContent(int depth) {
    if (depth == 1) root_has_children_ = true;
  }
  // At the Envelope's end tag, having seen neither a child element nor other content in it is the
  // only failure.
  void CheckRootEnd(int depth) {
    if (depth == 1 && !root_has_children_) {
      throw ServiceError(invalid_ + "its Envelope is empty");
    }
  }

  const std::string invalid_;

 private:
  bool root_has_children_ = false;
};

// The answer: Header entries checked, the Body's first element either a
// Fault (thrown) or the response, whose result is captured.
class AnswerEvents : public EnvelopeEvents {
 public:
  AnswerEvents() : EnvelopeEvents("response") {}
  // The UTF-8 text being parsed. It must be set before ReadXml runs, since the fault text and the
  // error excerpt are sliced from it at end events.
  std::string_view document;

  void StartElement(int depth, XmlName name,
                    const std::vector<XmlAttribute>& attributes,
                    XmlStart where) override {
    // Every start reaches the root check and both captures before the depth cases, so a capture
    // begun at depth 4 sees the starts of its own children.
    CheckRoot(depth, name);
    first_.Start(depth);
    named_.Start(depth);
    if (depth == 2) {
      // Header and Body are recognized by local name only, and any other sibling element clears
      // both flags.
      in_header_ = name.local == "Header";
      in_body_ = name.local == "Body";
      if (in_header_) {
        if (seen_header_)
          throw ServiceError(invalid_ + "it has a second Header");
        seen_header_ = true;
      } else if (in_body_) {
        if (seen_body_) throw ServiceError(invalid_ + "it has a second Body");
        seen_body_ = true;
      }
    } else if (depth == 3 && in_header_) {
      // Only the Header's direct children are entries. An entry flagged mustUnderstand "1" or
      // "true" fails the whole answer, since no entry is processed; "0", "false" or no attribute
      // lets it pass.
      auto must = AttributeByLocalName(attributes, "mustUnderstand");
      if (must && (*must == "1" || *must == "true")) {
        throw ServiceError("The SOAP response header entry " +
                           std::string(name.local) +
                           " must be understood but was not handled");
      }
    } else if (depth == 3 && in_body_ && !response_seen_) {
      // Only the Body's first element child is the response; response_seen_ keeps later siblings
      // and their children away from every capture.
      response_seen_ = true;
      in_response_ = true;
      is_fault_ = name.local == "Fault";
      // Where the response's start tag begins, kept for the excerpt in the no-result error.
      response_start_ = where.start;
    } else if (depth == 4 && in_response_) {
      StartResponseChild(name, attributes, where);
    }
  }

  // Every capture hears of every end, and each acts only on its own element's end.
  void EndElement(int depth, size_t content_end, size_t end) override {
    CheckRootEnd(depth);
    first_.End(depth, content_end);
    named_.End(depth, content_end);
    fault_.End(depth, content_end);
    if (depth == 3 && in_response_) {
      in_response_ = false;
      // A Fault ends the read here, with its faultstring value as the message. With no faultstring
      // child, fault_ was never begun and its value is the empty text_.
      if (is_fault_) throw ServiceError(std::string(fault_.Value(document)));
      // The response's XML from its start tag to end is passed only for the error message, in case
      // no result is found.
      ChooseResult(document.substr(response_start_, end - response_start_));
    } else if (depth == 2) {
      // At the Body's end tag, a Body with no element child at all is refused here, before Result
      // is ever asked.
      if (in_body_ && !response_seen_) {
        throw ServiceError(
            "The SOAP response held no response element: its Body has no "
            "element child");
      }
      in_header_ = in_body_ = false;
    }
  }

  void Text(int depth, std::string_view text) override {
    NoteRootContent(depth);
    first_.Text(depth, text);
    named_.Text(depth, text);
    // A faultstring's value is all the text within it.
    if (fault_.active() && !fault_.done() && depth >= 4) fault_.Text(4, text);
  }
  // fault_ gets neither Start nor Markup, so its markup_ never sets; its value is always the
  // collected text, and elements inside faultstring contribute only their text.
  void OtherMarkup(int depth) override {
    NoteRootContent(depth);
    first_.Markup(depth);
    named_.Markup(depth);
  }

  // The capture of the result, after the parse; throws when there was none.
  const ValueCapture& Result() const {
    // After a complete parse, a seen Body either held a response whose end ran ChooseResult (which
    // set result_ or threw), or threw at its own end, so result_ is set once this check passes.
    if (!seen_body_) {
      throw ServiceError(
          "The SOAP response held no response element: its Envelope has no "
          "Body");
    }
    return *result_;
  }

 private:
  void StartResponseChild(XmlName name,
                          const std::vector<XmlAttribute>& attributes,
                          XmlStart where) {
    // Inside a Fault, only the first child named faultstring, in any letter case, is captured;
    // faultcode and other children are skipped.
    if (is_fault_) {
      if (!fault_.active() && EqualsNoCase(name.local, "faultstring")) {
        fault_.Begin(4, attributes, where);
      }
      return;
    }
    // Counts every element child of a non-Fault response, whether named or not.
    ++element_children_;
    const bool is_named = EqualsNoCase(name.local, "Result") ||
                          EqualsNoCase(name.local, "Return");
    // The first child is always captured, because as the only child it is the result whatever its
    // name.
    if (element_children_ == 1) {
      first_.Begin(4, attributes, where);
      named_is_first_ = is_named;
    } else if (is_named && !named_is_first_ && !named_.active()) {
      named_.Begin(4, attributes, where);
    }
  }

  void ChooseResult(std::string_view response_xml) {
    // For <R><a/><return>x</return></R> there are 2 children and the first is unnamed, so named_
    // wins and the value is "x"; <R><a/><b/></R>, and an R with no element child at all, fall to
    // the error.
    if (element_children_ == 1 || named_is_first_) {
      result_ = &first_;
    } else if (named_.active()) {
      result_ = &named_;
    } else {
      throw ServiceError(
          "The SOAP response has no result element: expected one child "
          "or one named Result or Return in " +
          Utf8Excerpt(response_xml, kMaxExcerptBytes));
    }
  }

  bool in_header_ = false, in_body_ = false;
  bool seen_header_ = false, seen_body_ = false;
  bool response_seen_ = false, in_response_ = false, is_fault_ = false;
  size_t response_start_ = 0;
  int element_children_ = 0;
  bool named_is_first_ = false;
  ValueCapture first_, named_, fault_;
  // Set by ChooseResult to first_ or named_ of this same object; null until the response element
  // ends.
  const ValueCapture* result_ = nullptr;
};

// The request: the Body's first element is the operation, its first child
// named s_in the parameter.
class RequestEvents : public EnvelopeEvents {
 public:
  RequestEvents() : EnvelopeEvents("request") {}

  void StartElement(int depth, XmlName name,
                    const std::vector<XmlAttribute>& attributes,
                    XmlStart where) override {
    CheckRoot(depth, name);
    s_in_.Start(depth);
    // Unlike the answer, the request gets no Header checks, and a depth-2 element other than Body
    // is passed over; Body is matched by local name only.
    if (depth == 2 && name.local == "Body") {
      if (seen_body_) throw ServiceError(invalid_ + "it has a second Body");
      seen_body_ = in_body_ = true;
    } else if (depth == 3 && in_body_ && !has_operation_) {
      has_operation_ = in_operation_ = true;
      operation_.assign(name.local);
      operation_namespace_.assign(name.ns);
    } else if (depth == 4 && in_operation_ && !s_in_.active() &&
               name.local == kParameterName) {
      // The parameter is the first direct child of the operation whose local name is exactly s_in,
      // with letter case significant and any namespace.
      s_in_.Begin(4, attributes, where);
    }
  }

  void EndElement(int depth, size_t content_end, size_t) override {
    CheckRootEnd(depth);
    s_in_.End(depth, content_end);
    // Any depth-3 end closes the operation, and since has_operation_ stays set, no later Body
    // child becomes one.
    if (depth == 3) in_operation_ = false;
    // The checks that follow run only when the Body itself ends.
    if (depth != 2 || !in_body_) return;
    in_body_ = false;
    if (!has_operation_) {
      throw ServiceError(invalid_ + "its Body has no operation element");
    }
    // Here active() means an s_in child was begun; its end has already come, because it lies
    // inside the Body.
    if (!s_in_.active()) {
      throw ServiceError(invalid_ + "the operation " + operation_ + " has no " +
                         kParameterName + " parameter");
    }
  }

  void Text(int depth, std::string_view text) override {
    NoteRootContent(depth);
    s_in_.Text(depth, text);
  }
  void OtherMarkup(int depth) override {
    NoteRootContent(depth);
    s_in_.Markup(depth);
  }

  const ValueCapture& Parameter() const {
    // A missing Body is the one failure that the Body's end checks cannot catch, so it is checked
    // after the parse.
    if (!seen_body_) throw ServiceError(invalid_ + "its Envelope has no Body");
    return s_in_;
  }
  // Public so that ReadRequestEnvelope can move them out after the parse.
  std::string operation_, operation_namespace_;

 private:
  bool seen_body_ = false, in_body_ = false;
  bool has_operation_ = false, in_operation_ = false;
  ValueCapture s_in_;
};

// The first element in document order whose id attribute is `id`, for a
// value given by reference; read in a second pass, so that the first holds
// nothing but the value it looks for.
class IdEvents : public XmlEvents {
 public:
  explicit IdEvents(std::string_view id) : id_(id) {}

  void StartElement(int depth, XmlName, const std::vector<XmlAttribute>& a,
                    XmlStart where) override {
    // The target hears of every start first, so a child of the matched element marks its value as
    // markup. Once a match has begun, even one that has already ended, later elements are never
    // examined.
    target_.Start(depth);
    if (target_.active()) return;
    auto id = AttributeByLocalName(a, "id");
    // The id is compared with the href text after its "#", e.g. href "#r1" matches id "r1"; the id
    // attribute is found by local name, whatever its prefix.
    if (id && *id == id_) {
      // Its own href is not followed again: one level, as SOAP encoding has.
      target_.Begin(depth, {}, where);
    }
  }
  void EndElement(int depth, size_t content_end, size_t) override {
    target_.End(depth, content_end);
  }
  void Text(int depth, std::string_view text) override {
    target_.Text(depth, text);
  }
  void OtherMarkup(int depth) override { target_.Markup(depth); }

  const ValueCapture& target() const { return target_; }

 private:
  std::string id_;
  ValueCapture target_;
};

// `capture`'s value, or that of the element its href names.
template <typename Use>
auto WithValue(const ValueCapture& capture, std::string_view document,
               std::string_view what, Use use) {
  // With an href, the captured element's own content is ignored in favour of the referenced
  // element's value.
  if (!capture.href()) return use(capture.Value(document));
  // The second pass reads the same document view, so its offsets agree with the first; none of the
  // envelope checks run again.
  IdEvents events(*capture.href());
  ReadXml(document, what, events);
  if (!events.target().active()) {
    throw ServiceError("The SOAP " + std::string(what) +
                       " refers to the value #" + *capture.href() +
                       " but holds no element with that id");
  }
  // `use` runs before returning because this value may be a view into the capture owned by events,
  // a local that ends with this call.
  return use(events.target().Value(document));
}

// The low byte of each UTF-16 unit of `utf8`'s characters, as narrowing
// the 16-bit value gives it.
std::string NarrowedBytes(std::string_view utf8) {
  std::string out;
  // Every output byte comes from at least one input byte, and a 4-byte sequence yields two, so
  // reserving the input size is always enough.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // ASCII bytes pass through unchanged, since each is the low byte of its own UTF-16 unit.
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // The parser gives well-formed UTF-8 only.
    const Utf8Char c = DecodeUtf8At(utf8, i);
    i += c.length;
    char32_t cp = c.code_point;
    // Characters beyond U+FFFF take two UTF-16 units, each of which gives its low byte: U+1F600
    // becomes units D83D DE00, so the bytes 0x3D and 0x00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char>((0xD800 + (cp >> 10)) & 0xFF));
      out.push_back(static_cast<char>((0xDC00 + (cp & 0x3FF)) & 0xFF));
    } else {
      // Within the BMP the unit is the code point itself: U+00E9 gives 0xE9, and U+20AC gives
      // 0xAC.
      out.push_back(static_cast<char>(cp & 0xFF));
    }
  }
  return out;
}

template <typename Use>
auto ReadAnswer(std::string_view body, Use use) {
  std::string scratch;
  AnswerEvents events;
  // Utf8Document may convert the body into scratch and return a view of it, so scratch must
  // outlive every use of events.document, including the value handed to `use`.
  events.document = Utf8Document(body, "response", &scratch);
  ReadXml(events.document, "response", events);
  // Result throws when no Body was seen; the value is resolved against the same view that its
  // offsets were taken from.
  return WithValue(events.Result(), events.document, "response", use);
}

}  // namespace

std::u16string ReadAnswerEnvelope(std::string_view body) {
  // The UTF-8 to UTF-16 conversion runs inside ReadAnswer, while the views it reads from are still
  // alive.
  return ReadAnswer(body, [](std::string_view v) { return Utf8ToUtf16(v); });
}

std::string ReadAnswerEnvelopeBytes(std::string_view body) {
  return ReadAnswer(body, NarrowedBytes);
}

SoapRequest ReadRequestEnvelope(std::string_view body) {
  std::string scratch;
  std::string_view document = Utf8Document(body, "request", &scratch);
  RequestEvents events;
  ReadXml(document, "request", events);
  SoapRequest request;
  // Parameter throws for a missing Body before any value is read, and the value then follows the
  // same href rule as an answer's result.
  request.s_in = WithValue(events.Parameter(), document, "request",
                           [](std::string_view v) { return Utf8ToUtf16(v); });
  request.operation = std::move(events.operation_);
  request.operation_namespace = std::move(events.operation_namespace_);
  return request;
}

}  // namespace qvb
