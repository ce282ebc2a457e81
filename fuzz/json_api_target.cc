/*
 * Sends the fuzz input as the JSON body of a POST to the convert call and, unless it asks for png
 * or pdf, to the picture call, checking each answer against its documented shape. Every answer
 * needs a listed status. A 200 picture answer is checked only for its attachment file name. Every
 * other answer must be strict JSON under the JSON content type: {functions, notes} on 200, {error:
 * text} otherwise. Faults come back prefixed with the call's name, and anything the API throws
 * becomes a fault.
 */
#include "fuzz/json_api_target.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "server/json_api.h"
#include "server/plain_http.h"

namespace qvb {
namespace {

using Json = nlohmann::json;

bool IsDocumentedStatus(int status) {
  return status == 200 || status == 400 || status == 404 || status == 413 ||
         status == 503;
}

// The answer's body as JSON; a description of the fault in *fault when it
// is not JSON of the right type.
Json ReadJson(const PlainAnswer& answer, std::string* fault) {
  // The content type is checked before parsing, so an answer that is not JSON is reported by its
  // status and type.
  if (answer.HeaderValue("Content-Type") != kJsonContentType) {
    *fault = "answered " + std::to_string(answer.status) + " in " +
             answer.HeaderValue("Content-Type");
    // A null JSON value with *fault set; callers test the fault before reading the value.
    return nullptr;
  }
  // accept() takes only strict UTF-8, as browsers' JSON.parse of a UTF-8
  // answer needs it.
  if (!Json::accept(answer.body)) {
    *fault = "answered something that is not strict JSON";
    return nullptr;
  }
  // Reached only after accept has passed the same body.
  return Json::parse(answer.body);
}

std::string CheckError(const Json& json) {
  // Exactly one member, `error`, holding a non-empty string.
  if (!json.is_object() || json.size() != 1 || !json.contains("error") ||
      !json["error"].is_string() || json["error"].get<std::string>().empty()) {
    return "an error answer is not {\"error\": text}";
  }
  return "";
}

std::string CheckFunction(const Json& f) {
  // A size of exactly 4 rules out extra members beside the four required ones; lines are counted
  // from 1.
  if (!f.is_object() || f.size() != 4 || !f.contains("name") ||
      !f["name"].is_string() || !f.contains("line") ||
      !f["line"].is_number_integer() || f["line"].get<long long>() < 1 ||
      !f.contains("declaration") || !f["declaration"].is_string() ||
      !f.contains("diagram") || !f["diagram"].is_string()) {
    return "a function is not {name, line, declaration, diagram}";
  }
  const std::string diagram = f["diagram"].get<std::string>();
  // An answer beginning with an XML declaration counts as SVG and must hold its closing tag; any
  // other is text, which must be non-empty, end with LF and hold no CR.
  if (diagram.starts_with("<?xml")) {
    if (diagram.find("</svg>") == std::string::npos) {
      return "an SVG diagram does not end its document";
    }
  } else if (diagram.empty() || diagram.back() != '\n' ||
             diagram.find('\r') != std::string::npos) {
    return "a text diagram's rows are not ended by LF alone";
  }
  return "";
}

std::string CheckConverted(const Json& json) {
  if (!json.is_object() || json.size() != 2 || !json.contains("functions") ||
      !json["functions"].is_array() || !json.contains("notes") ||
      !json["notes"].is_array()) {
    return "a conversion is not {functions, notes}";
  }
  for (const Json& f : json["functions"]) {
    if (std::string fault = CheckFunction(f); !fault.empty()) return fault;
  }
  for (const Json& note : json["notes"]) {
    if (!note.is_string()) return "a note is not text";
  }
  return "";
}

std::string CheckFileName(const PlainAnswer& answer) {
  const std::string disposition = answer.HeaderValue("Content-Disposition");
  const std::string prefix = "attachment; filename=\"";
  // The size test requires at least one unit between the quotes, so `name` is never empty and
  // name[0] below is in range.
  if (!disposition.starts_with(prefix) || !disposition.ends_with("\"") ||
      disposition.size() <= prefix.size() + 1) {
    return "a picture's Content-Disposition is " + disposition;
  }
  // Strips the prefix and the closing quote: `attachment; filename="a.png"` gives `a.png`.
  const std::string name =
      disposition.substr(prefix.size(), disposition.size() - prefix.size() - 1);
  for (char c : name) {
    // Only letters, digits and `_ - ~ .` may appear.
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                      c == '~' || c == '.';
    if (!safe) return "a picture's file name holds " + std::string(1, c);
  }
  if (name[0] == '.') return "a picture's file name starts with a dot";
  return "";
}

std::string CheckAnswer(const PlainAnswer& answer, bool picture) {
  if (!IsDocumentedStatus(answer.status)) {
    return "answered status " + std::to_string(answer.status);
  }
  // A picture that succeeded is not JSON, so only its header is checked.
  if (answer.status == 200 && picture) return CheckFileName(answer);
  std::string fault;
  const Json json = ReadJson(answer, &fault);
  if (!fault.empty()) return fault;
  return answer.status == 200 ? CheckConverted(json) : CheckError(json);
}

// Whether `input` asks for a picture that cairo paints.
bool AsksForCairo(std::string_view input) {
  // With exceptions off, invalid input yields a discarded value, which is not an object, so the
  // answer is false.
  const Json json = Json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object() || !json.contains("format")) return false;
  // Comparing a JSON value with a string is false when the value is not a string.
  return json["format"] == "png" || json["format"] == "pdf";
}

}  // namespace

std::string CheckJsonApi(std::string_view input) {
  PlainRequest request;
  request.method = "POST";
  // One request serves both calls; only its path changes between them.
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::string(input);
  try {
    request.path = kConvertPath;
    if (std::string fault = CheckAnswer(AnswerConvertCall(request), false);
        !fault.empty()) {
      return "convert: " + fault;
    }
    // An input asking for png or pdf ends after the convert check; the picture call is made only
    // for other formats.
    if (AsksForCairo(input)) return "";
    request.path = kPicturePath;
    if (std::string fault = CheckAnswer(AnswerPictureCall(request), true);
        !fault.empty()) {
      return "picture: " + fault;
    }
  } catch (const std::exception& e) {
    return std::string("the API threw: ") + e.what();
  } catch (...) {
    // Catches throws of types not derived from std::exception, which the clause above misses.
    return "the API threw other than an exception";
  }
  return "";
}

}  // namespace qvb
