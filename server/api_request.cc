/*
 * ReadApiRequest checks the deadline, then the UTF-8 of the whole body, then drives nlohmann's SAX
 * parser with a RequestReader, which checks each event against the field that the last key named
 * and stores it in an ApiRequest. Take then applies the rules that only the whole object can
 * settle. depth_ is the reader's state shared by all handlers: 0 before the object, 1 inside it, 2
 * inside a "defines" or "undefines" array. RequestMacros turns a finished request into a
 * MacroTable, and SourceOwnMacros hands out one shared table.
 */
#include "server/api_request.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "picture/png_picture.h"
#include "platform/errors.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

using Json = nlohmann::json;

// The refusal in WholeNumber spells out 30 and 1000 itself, so a change here must change that text
// too.
constexpr int kMinWidth = 30;
constexpr int kMaxWidth = 1000;
// The clock is read once per this many parser events: cheap next to the
// events, and often enough that no body outruns its deadline by much.
constexpr unsigned kEventsPerClockRead = 4096;

enum class Field {
  kSource,
  kFormat,
  kWidth,
  kFunction,
  kLine,
  kLabels,
  kStyle,
  kScale,
  kPaper,
  kActiveOnly,
  kDefines,
  kUndefines,
};
// Indexed by Field, so the order must match the enum: FieldNamed, Mistyped and seen_ all rely on
// it.
constexpr const char* kFieldNames[] = {
    "source", "format", "width", "function",    "line",    "labels",
    "style",  "scale",  "paper", "active_only", "defines", "undefines"};
constexpr int kFieldCount = sizeof kFieldNames / sizeof kFieldNames[0];

std::string Quoted(std::string_view field) {
  return "\"" + std::string(field) + "\"";
}

// Stops at the first ill-formed byte. For example, "a\xFF" is refused with "byte 0xFF at offset
// 1".
void CheckUtf8(std::string_view body) {
  for (size_t i = 0; i < body.size();) {
    const Utf8Char c = DecodeUtf8At(body, i);
    if (!c.well_formed) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X",
                    static_cast<unsigned char>(body[i]));
      throw ApiRefusal{400, "the request body is not UTF-8: byte " +
                                std::string(byte) + " at offset " +
                                std::to_string(i) +
                                " is not part of a well-formed character"};
    }
    i += c.length;
  }
}

// The parser's events, checked against the request's fields as they come.
// Every fault throws at once: nothing after it is read.
class RequestReader : public nlohmann::json_sax<Json> {
 public:
  // The default format depends on the endpoint; a "format" field overwrites it later.
  RequestReader(bool picture, ApiDeadline deadline)
      : picture_(picture), deadline_(deadline) {
    request_.format = picture ? ApiFormat::kSvg : ApiFormat::kText;
  }

  ApiRequest Take() {
    if (!seen_[static_cast<int>(Field::kSource)]) {
      throw ApiRefusal{400, "\"source\" is missing"};
    }
    // The refusal names the fix, because without active_only the macro names would have no effect.
    if (!request_.active_only &&
        (!request_.defines.empty() || !request_.undefines.empty())) {
      throw ApiRefusal{400,
                       "\"defines\" and \"undefines\" choose the branches "
                       "\"active_only\" draws; add \"active_only\": true"};
    }
    return std::move(request_);
  }

  bool null() override { return Scalar(); }
  bool boolean(bool value) override {
    // true or false counts only as the value of "active_only". Anywhere else, Scalar refuses it.
    if (InValue() && field_ == Field::kActiveOnly) {
      Tick();
      request_.active_only = value;
      return true;
    }
    return Scalar();
  }
  bool number_integer(number_integer_t value) override {
    Tick();
    // Depth 2 is checked first, because InValue is false there and would otherwise give the
    // misleading "not an object".
    if (depth_ == 2) Mistyped();
    if (!InValue()) NotAnObject();
    // Clamped far outside every range allowed, so that huge values compare
    // as what they are.
    constexpr int64_t kFar = int64_t{1} << 40;
    // Only the low end needs clamping: -10^18 becomes -2^40, which still fails every range check,
    // and the refusal message prints the clamped number.
    WholeNumber(value < -kFar ? -kFar : value);
    return true;
  }
  // Only "scale" takes a fraction; a whole number is one too.
  void Number(double value) {
    // A fraction given to any field but "scale" is mistyped, so "width": 3.5 is refused as "must
    // be a whole number".
    if (field_ != Field::kScale) Mistyped();
    if (!(value >= kMinPngScale && value <= kMaxPngScale)) {
      throw ApiRefusal{400, "\"scale\" must be from 0.25 to 8"};
    }
    request_.scale = value;
  }
  bool number_unsigned(number_unsigned_t value) override {
    Tick();
    if (depth_ == 2) Mistyped();
    if (!InValue()) NotAnObject();
    constexpr uint64_t kFar = uint64_t{1} << 40;
    // Clamping before the cast keeps values from 2^63 upward from turning negative in int64_t.
    WholeNumber(static_cast<int64_t>(value > kFar ? kFar : value));
    return true;
  }
  bool number_float(number_float_t value, const string_t&) override {
    Tick();
    if (depth_ == 2) Mistyped();
    if (!InValue()) NotAnObject();
    Number(value);
    return true;
  }
  bool string(string_t& value) override {
    Tick();
    // Inside the array, each string is one macro name of the field whose key opened it.
    if (depth_ == 2) {
      MacroName(value);
      return true;
    }
    if (!InValue()) NotAnObject();
    String(value);
    return true;
  }
  bool binary(binary_t&) override { return Scalar(); }
  // Only the first object is the body. Any nested object is the value of field_ and is of the
  // wrong type.
  bool start_object(std::size_t) override {
    Tick();
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    Mistyped();
  }
  // Keys arrive only at depth 1, since nested objects never get past start_object. An unknown name
  // throws inside FieldNamed before seen_ is touched.
  bool key(string_t& name) override {
    Tick();
    field_ = FieldNamed(name);
    bool& seen = seen_[static_cast<int>(field_)];
    if (seen) {
      throw ApiRefusal{400, "field " + Quoted(name) +
                                " is given twice: a request names each "
                                "field once"};
    }
    seen = true;
    return true;
  }
  // Only the top object can end here, so depth_ needs no change; the parser itself refuses
  // anything that trails it.
  bool end_object() override { return true; }
  bool start_array(std::size_t) override {
    Tick();
    // A top-level array is not an object. A nested array inside defines or undefines reaches
    // Mistyped, which explains the expected shape.
    if (depth_ == 0) NotAnObject();
    if (depth_ == 1 &&
        (field_ == Field::kDefines || field_ == Field::kUndefines)) {
      depth_ = 2;
      return true;
    }
    Mistyped();
  }
  // Only arrays that start_array admitted at depth 1 can end, so the reader always returns to
  // depth 1.
  bool end_array() override {
    depth_ = 1;
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // "[json.exception.parse_error.101] parse error at ...": the bracket
    // names the library, not the fault. A number too large for a double
    // is the library's out_of_range, not a parse error.
    std::string_view what = e.what();
    const size_t cut = what.find("] ");
    if (cut != std::string_view::npos) what.remove_prefix(cut + 2);
    throw ApiRefusal{400, "the request body is not JSON: " + std::string(what)};
  }

 private:
  // Every handler ticks. 4096 divides 2^32, so the cadence holds even when events_ wraps around.
  void Tick() {
    if (++events_ % kEventsPerClockRead == 0 &&
        std::chrono::steady_clock::now() >= deadline_) {
      throw TookTooLong();
    }
  }
  // A value at the top level is the body itself; inside the object, the
  // value of the field just named.
  bool InValue() const { return depth_ == 1; }

  // One name of "defines" or "undefines", checked as -D and -U check it.
  void MacroName(std::string& value) {
    const bool define = field_ == Field::kDefines;
    std::vector<std::string>& names =
        define ? request_.defines : request_.undefines;
    // The limit counts both lists together and is checked before the push: with 1000 names already
    // held, the 1001st is refused.
    if (request_.defines.size() + request_.undefines.size() >= kMaxApiMacros) {
      throw ApiRefusal{400, "\"defines\" and \"undefines\" hold at most " +
                                std::to_string(kMaxApiMacros) + " names"};
    }
    try {
      // A scratch table applies the name exactly as the -D or -U option would, so a name refused
      // here would also fail in RequestMacros.
      MacroTable check;
      if (define) {
        check.ApplyDefineOption(value);
      } else {
        check.ApplyUndefineOption(value);
      }
    } catch (const Exception& e) {
      throw ApiRefusal{400, Quoted(kFieldNames[static_cast<int>(field_)]) +
                                ": " + PrintableUtf8(e.what())};
    }
    names.push_back(std::move(value));
  }

  [[noreturn]] static void NotAnObject() {
    throw ApiRefusal{400, "the request body must be a JSON object"};
  }

  // null, true, false, a fraction: no field takes one.
  bool Scalar() {
    Tick();
    // A scalar as the whole body is not an object. At depth 1 or 2, it is the wrong type for
    // field_.
    if (!InValue() && depth_ != 2) NotAnObject();
    Mistyped();
  }

  // The value of field_ is of a type no field takes where it stands.
  [[noreturn]] void Mistyped() const {
    const std::string name = Quoted(kFieldNames[static_cast<int>(field_)]);
    // The message names the type the field takes. At depth 2, "defines" and "undefines" both end
    // in "must be an array of strings".
    if (field_ == Field::kWidth || field_ == Field::kLine) {
      throw ApiRefusal{400, name + " must be a whole number"};
    }
    if (field_ == Field::kScale)
      throw ApiRefusal{400, name + " must be a number"};
    if (field_ == Field::kActiveOnly) {
      throw ApiRefusal{400, name + " must be true or false"};
    }
    if (field_ == Field::kDefines || field_ == Field::kUndefines) {
      throw ApiRefusal{400, name + " must be an array of strings"};
    }
    throw ApiRefusal{400, name + " must be a string"};
  }

  // A linear scan over twelve names; the index found is the Field value because the two orders
  // match.
  static Field FieldNamed(std::string_view name) {
    for (int i = 0; i < kFieldCount; ++i) {
      if (name == kFieldNames[i]) return static_cast<Field>(i);
    }
    throw ApiRefusal{400, "unknown field " + Quoted(PrintableUtf8(name)) +
                              ": a request has source, format, width, "
                              "function, line, labels, style, scale, "
                              "paper, active_only, defines and undefines"};
  }

  ApiFormat FormatNamed(std::string_view name) const {
    if (name == "text") return ApiFormat::kText;
    if (name == "svg") return ApiFormat::kSvg;
    // "png" and "pdf" are accepted only when the reader was built with `picture`. Otherwise they
    // fall through to the refusal that lists only text and svg.
    if (picture_ && name == "png") return ApiFormat::kPng;
    if (picture_ && name == "pdf") return ApiFormat::kPdf;
    throw ApiRefusal{400, picture_ ? "\"format\" must be \"svg\", \"png\", "
                                     "\"pdf\" or \"text\""
                                   : "\"format\" must be \"text\" or \"svg\""};
  }

  void String(std::string& value) {
    switch (field_) {
      case Field::kSource:
        request_.source = std::move(value);
        return;
      case Field::kFormat:
        request_.format = FormatNamed(value);
        return;
      case Field::kFunction:
        request_.function = std::move(value);
        return;
      case Field::kLabels:
        if (value != "de" && value != "en") {
          throw ApiRefusal{400, "\"labels\" must be \"de\" or \"en\""};
        }
        request_.labels =
            value == "de" ? IfLabels::kGerman : IfLabels::kEnglish;
        return;
      case Field::kStyle: {
        const std::optional<PictureStyle> style = ParsePictureStyle(value);
        if (!style) {
          throw ApiRefusal{400, "\"style\" must be \"din\" or \"rows\""};
        }
        request_.style = *style;
        return;
      }
      case Field::kPaper: {
        const std::optional<Paper> paper = ParsePaper(value);
        if (!paper) {
          throw ApiRefusal{400,
                           "\"paper\" must be \"a4\", \"letter\" or \"fit\""};
        }
        request_.paper = *paper;
        return;
      }
      case Field::kWidth:
      case Field::kLine:
      case Field::kScale:
      case Field::kActiveOnly:
      case Field::kDefines:
      case Field::kUndefines:
        Mistyped();
    }
  }

  void WholeNumber(int64_t value) {
    if (field_ == Field::kWidth) {
      if (value < kMinWidth || value > kMaxWidth) {
        throw ApiRefusal{400, "\"width\" must be from 30 to 1000, not " +
                                  std::to_string(value)};
      }
      request_.width = static_cast<int>(value);
    } else if (field_ == Field::kLine) {
      // The upper bound keeps the cast to int below value-preserving.
      if (value < 1 || value > INT32_MAX) {
        throw ApiRefusal{400, "\"line\" must be a line number, from 1"};
      }
      request_.line = static_cast<int>(value);
    } else if (field_ == Field::kScale) {
      Number(static_cast<double>(value));
    } else {
      Mistyped();
    }
  }

  const bool picture_;
  const ApiDeadline deadline_;
  ApiRequest request_;
  // 0 before the object, 1 inside it, 2 inside a defines or undefines array.
  int depth_ = 0;
  // The field that the latest key named. Every value handler interprets its value through this
  // field.
  Field field_ = Field::kSource;
  // Marks each field once its key is read, for the duplicate check and for the "source" check in
  // Take.
  bool seen_[kFieldCount] = {};
  unsigned events_ = 0;
};

}  // namespace

ApiRequest ReadApiRequest(std::string_view body, bool picture,
                          ApiDeadline deadline) {
  // The UTF-8 pass does not tick, so a deadline already past is caught before that pass rather
  // than during the parse.
  if (std::chrono::steady_clock::now() >= deadline) throw TookTooLong();
  CheckUtf8(body);
  RequestReader reader(picture, deadline);
  // The return value is not needed: parse_error throws instead of returning false.
  Json::sax_parse(body, &reader);
  return reader.Take();
}

std::shared_ptr<const MacroTable> RequestMacros(const ApiRequest& request) {
  if (!request.active_only) return nullptr;
  auto macros = std::make_shared<MacroTable>();
  // The unlisted-unknown flag is set only when neither list holds a name. Undefines are applied
  // after defines, matching the -D then -U order.
  macros->SetUnlistedUnknown(request.defines.empty() &&
                             request.undefines.empty());
  for (const std::string& d : request.defines) macros->ApplyDefineOption(d);
  for (const std::string& u : request.undefines) {
    macros->ApplyUndefineOption(u);
  }
  return macros;
}

std::shared_ptr<const MacroTable> SourceOwnMacros() {
  // Built once, on the first call. Every caller shares this table, which is never changed after
  // that.
  static const std::shared_ptr<const MacroTable> kOwn = [] {
    auto macros = std::make_shared<MacroTable>();
    macros->SetUnlistedUnknown(true);
    return macros;
  }();
  return kOwn;
}

ApiRefusal TookTooLong() {
  return ApiRefusal{413,
                    "this request takes longer to answer than the server "
                    "gives one request: choose functions with \"function\" "
                    "or \"line\""};
}

}  // namespace qvb
