#include "server/json_api.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "pipeline/function_texts.h"
#include "pipeline/picture_conversion.h"
#include "platform/errors.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMinWidth = 30;
constexpr int kMaxWidth = 1000;
constexpr int kDefaultWidth = 100;
constexpr char kOutOfMemory[] = "the server ran out of memory for this request";

// A request the API refuses, with its status.
struct Refusal {
  int status;
  std::string message;
};

enum class ApiFormat { kText, kSvg, kPng, kPdf };

struct ApiRequest {
  std::string source;
  ApiFormat format = ApiFormat::kText;
  int width = kDefaultWidth;
  std::optional<std::string> function;
  int line = 0;
  IfLabels labels = IfLabels::kLetters;
};

// The answer's bytes go to browsers and scripts that expect UTF-8; a row
// cut inside a character must not make the document unreadable.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void CheckContentType(const PlainRequest& request) {
  const std::optional<std::string> type = request.Header("Content-Type");
  if (!type) {
    throw Refusal{415, "no Content-Type: send the request as application/json"};
  }
  if (MediaTypeOf(*type) != kJsonContentType) {
    throw Refusal{415, "unsupported Content-Type \"" + PrintableUtf8(*type) +
                           "\": send the request as application/json"};
  }
}

void CheckUtf8(std::string_view body) {
  for (size_t i = 0; i < body.size();) {
    const Utf8Char c = DecodeUtf8At(body, i);
    if (!c.well_formed) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X",
                    static_cast<unsigned char>(body[i]));
      throw Refusal{400, "the request body is not UTF-8: byte " +
                             std::string(byte) + " at offset " +
                             std::to_string(i) +
                             " is not part of a well-formed character"};
    }
    i += c.length;
  }
}

Json ParseBody(const PlainRequest& request) {
  if (request.body.size() > kMaxApiBodyBytes) {
    throw Refusal{413, "request body larger than " +
                           std::to_string(kMaxApiBodyBytes) + " bytes"};
  }
  CheckUtf8(request.body);
  Json json;
  try {
    json = Json::parse(request.body);
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ...": the bracket
    // names the library, not the fault. A number too large for a double
    // is the library's out_of_range, not a parse error.
    std::string_view what = e.what();
    const size_t cut = what.find("] ");
    if (cut != std::string_view::npos) what.remove_prefix(cut + 2);
    throw Refusal{400, "the request body is not JSON: " + std::string(what)};
  }
  if (!json.is_object()) {
    throw Refusal{400, "the request body must be a JSON object"};
  }
  return json;
}

std::string Quoted(std::string_view field) {
  return "\"" + std::string(field) + "\"";
}

std::string StringField(const Json& value, std::string_view field) {
  if (!value.is_string()) {
    throw Refusal{400, Quoted(field) + " must be a string"};
  }
  return value.get<std::string>();
}

// A whole number, clamped far outside every range the API allows so that
// huge values compare as what they are.
int64_t WholeNumber(const Json& value, std::string_view field) {
  constexpr int64_t kFar = int64_t{1} << 40;
  if (value.is_number_unsigned()) {
    const uint64_t n = value.get<uint64_t>();
    return n > static_cast<uint64_t>(kFar) ? kFar : static_cast<int64_t>(n);
  }
  if (value.is_number_integer()) {
    const int64_t n = value.get<int64_t>();
    return n < -kFar ? -kFar : n;
  }
  throw Refusal{400, Quoted(field) + " must be a whole number"};
}

ApiFormat FormatField(const Json& value, bool picture) {
  const std::string name = StringField(value, "format");
  if (name == "text") return ApiFormat::kText;
  if (name == "svg") return ApiFormat::kSvg;
  if (picture && name == "png") return ApiFormat::kPng;
  if (picture && name == "pdf") return ApiFormat::kPdf;
  throw Refusal{400, picture ? "\"format\" must be \"svg\", \"png\", \"pdf\" "
                               "or \"text\""
                             : "\"format\" must be \"text\" or \"svg\""};
}

ApiRequest ReadRequest(const PlainRequest& plain, bool picture) {
  CheckContentType(plain);
  const Json json = ParseBody(plain);
  ApiRequest request;
  request.format = picture ? ApiFormat::kSvg : ApiFormat::kText;
  bool has_source = false;
  for (const auto& [key, value] : json.items()) {
    if (key == "source") {
      request.source = StringField(value, key);
      has_source = true;
    } else if (key == "format") {
      request.format = FormatField(value, picture);
    } else if (key == "width") {
      const int64_t width = WholeNumber(value, key);
      if (width < kMinWidth || width > kMaxWidth) {
        throw Refusal{400, "\"width\" must be from 30 to 1000, not " +
                               std::to_string(width)};
      }
      request.width = static_cast<int>(width);
    } else if (key == "function") {
      request.function = StringField(value, key);
    } else if (key == "line") {
      const int64_t line = WholeNumber(value, key);
      if (line < 1 || line > INT32_MAX) {
        throw Refusal{400, "\"line\" must be a line number, from 1"};
      }
      request.line = static_cast<int>(line);
    } else if (key == "labels") {
      const std::string labels = StringField(value, key);
      if (labels != "de" && labels != "en") {
        throw Refusal{400, "\"labels\" must be \"de\" or \"en\""};
      }
      request.labels = labels == "de" ? IfLabels::kGerman : IfLabels::kEnglish;
    } else {
      throw Refusal{400, "unknown field " + Quoted(PrintableUtf8(key)) +
                             ": a request has source, format, width, "
                             "function, line and labels"};
    }
  }
  if (!has_source) throw Refusal{400, "\"source\" is missing"};
  return request;
}

std::vector<std::string> OnlyFunctions(const ApiRequest& request) {
  if (!request.function) return {};
  return {*request.function};
}

// What was asked for and matched nothing.
Refusal NothingChosen(const ApiRequest& request) {
  std::string what = "no function";
  if (request.function) what += " named " + PrintableUtf8(*request.function);
  if (request.line != 0) what += " at line " + std::to_string(request.line);
  if (!request.function && request.line == 0) {
    what = "the source holds no function";
  }
  return Refusal{404, what};
}

PictureOptions PictureOptionsOf(const ApiRequest& request,
                                PictureFormat format) {
  PictureOptions options;
  options.format = format;
  options.width = request.width;
  options.labels = request.labels;
  options.only_functions = OnlyFunctions(request);
  options.only_line = request.line;
  return options;
}

Json FunctionJson(const ChosenFunction& f, std::string diagram) {
  return Json{{"name", f.name},
              {"line", f.line},
              {"declaration", f.declaration},
              {"diagram", std::move(diagram)}};
}

std::string NotClosedNote(const ChosenFunction& f) {
  return "line " + std::to_string(f.line) + ": the body of " + f.name +
         " never closes, so it has no diagram";
}

// Counts the diagram bytes of an answer against kMaxApiAnswerBytes.
class AnswerSize {
 public:
  void Add(size_t bytes) {
    total_ += bytes;
    if (total_ > kMaxApiAnswerBytes) {
      throw Refusal{413, "the diagrams of this source are larger than " +
                             std::to_string(kMaxApiAnswerBytes) +
                             " bytes: choose functions with \"function\" "
                             "or \"line\""};
    }
  }

 private:
  size_t total_ = 0;
};

Json ConvertedJson(const ApiRequest& request) {
  Json functions = Json::array();
  Json notes = Json::array();
  size_t chosen = 0;
  AnswerSize size;
  auto add = [&](const ChosenFunction& f, std::string diagram) {
    ++chosen;
    if (!f.closed) {
      notes.push_back(NotClosedNote(f));
      return;
    }
    size.Add(diagram.size() + f.declaration.size() + f.name.size());
    functions.push_back(FunctionJson(f, std::move(diagram)));
  };
  if (request.format == ApiFormat::kText) {
    DrawEachFunctionText(request.source, request.width, OnlyFunctions(request),
                         request.line, [&](FunctionText text) {
                           add(text.function, std::move(text.diagram));
                         });
  } else {
    DrawEachPicture(request.source,
                    PictureOptionsOf(request, PictureFormat::kSvg), add);
  }
  if (chosen == 0) {
    if (request.function || request.line != 0) throw NothingChosen(request);
    notes.push_back("the source holds no function");
  }
  return Json{{"functions", std::move(functions)}, {"notes", std::move(notes)}};
}

// The one function a picture of one function shows, checked before
// anything is drawn.
void CheckOnlyOne(const std::vector<ChosenFunction>& chosen,
                  const ApiRequest& request) {
  if (chosen.empty()) throw NothingChosen(request);
  if (chosen.size() > 1) {
    throw Refusal{400, std::to_string(chosen.size()) +
                           " functions are chosen, and this picture shows "
                           "one: name it with \"function\" (and \"line\")"};
  }
  if (!chosen[0].closed) {
    throw Refusal{400, NotClosedNote(chosen[0])};
  }
}

PlainAnswer FileAnswer(std::string_view content_type, std::string name,
                       std::string bytes) {
  PlainAnswer answer = MakeAnswer(200, content_type, std::move(bytes));
  // The name holds only letters, digits and `_-~.` (SafeFunctionFileName),
  // so it needs no quoting beyond the quotes.
  answer.SetHeader("Content-Disposition",
                   "attachment; filename=\"" + name + "\"");
  return answer;
}

PlainAnswer Picture(const ApiRequest& request) {
  const std::vector<ChosenFunction> chosen =
      ListChosenFunctions(request.source, OnlyFunctions(request), request.line);
  if (request.format == ApiFormat::kPdf) {
    if (chosen.empty()) throw NothingChosen(request);
    if (chosen.size() > kMaxPdfFunctions) {
      throw Refusal{413,
                    "a PDF holds at most " + std::to_string(kMaxPdfFunctions) +
                        " functions, and " + std::to_string(chosen.size()) +
                        " are chosen: choose fewer with \"function\""};
    }
    PictureResult result = DrawPictures(
        request.source, "", PictureOptionsOf(request, PictureFormat::kPdf));
    const std::string name =
        chosen.size() == 1 ? chosen[0].file_stem : "diagrams";
    return FileAnswer("application/pdf", name + ".pdf",
                      std::move(result.files.at(0).bytes));
  }
  CheckOnlyOne(chosen, request);
  const ChosenFunction& f = chosen[0];
  std::string bytes;
  if (request.format == ApiFormat::kText) {
    DrawEachFunctionText(request.source, request.width, OnlyFunctions(request),
                         request.line, [&](FunctionText text) {
                           bytes = f.declaration + "\n" + text.diagram;
                         });
    return FileAnswer(kTextContentType, f.file_stem + ".txt", std::move(bytes));
  }
  const bool svg = request.format == ApiFormat::kSvg;
  DrawEachPicture(request.source,
                  PictureOptionsOf(
                      request, svg ? PictureFormat::kSvg : PictureFormat::kPng),
                  [&](const ChosenFunction&, std::string drawn) {
                    bytes = std::move(drawn);
                  });
  return FileAnswer(svg ? "image/svg+xml" : "image/png",
                    f.file_stem + (svg ? ".svg" : ".png"), std::move(bytes));
}

// Runs `answer`, turning refusals and failures into JSON errors.
template <typename Answer>
PlainAnswer Guarded(Answer answer) {
  try {
    return answer();
  } catch (const Refusal& refusal) {
    return JsonErrorAnswer(refusal.status, refusal.message);
  } catch (const std::bad_alloc&) {
    return JsonErrorAnswer(503, kOutOfMemory);
  } catch (const Exception& e) {
    // The drawing's own limits (a PNG too large to paint): the request
    // asked for more than can be drawn.
    return JsonErrorAnswer(400, e.what());
  }
}

}  // namespace

PlainAnswer JsonErrorAnswer(int status, std::string_view message) {
  return MakeAnswer(status, kJsonContentType,
                    Dump(Json{{"error", std::string(message)}}));
}

PlainAnswer AnswerConvertCall(const PlainRequest& plain) {
  return Guarded([&] {
    const ApiRequest request = ReadRequest(plain, /*picture=*/false);
    return MakeAnswer(200, kJsonContentType, Dump(ConvertedJson(request)));
  });
}

PlainAnswer AnswerPictureCall(const PlainRequest& plain) {
  return Guarded([&] { return Picture(ReadRequest(plain, /*picture=*/true)); });
}

bool IsApiPath(std::string_view path) {
  return path.substr(0, sizeof kApiPathPrefix - 1) == kApiPathPrefix;
}

}  // namespace qvb
