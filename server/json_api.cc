/*
 * Serves the two JSON routes. Each call checks the request's Content-Type and body size, parses it
 * with ReadApiRequest, draws the chosen functions and builds a PlainAnswer; Guarded turns each
 * Refusal, memory failure and drawing limit into an {"error"} answer with its status. The convert
 * route hands each drawn function to ConvertAnswer, which builds the JSON text piece by piece and
 * counts its final size as it goes. The picture route lists the chosen functions first, checks
 * their count, and draws a single file, leasing a PNG's pixel memory from the shared budget while
 * it is painted. The deadline is checked after each function and after each picture.
 */
#include "server/json_api.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "picture/png_picture.h"
#include "pipeline/function_texts.h"
#include "pipeline/picture_conversion.h"
#include "platform/errors.h"
#include "platform/utf8.h"
#include "server/api_request.h"

namespace qvb {
namespace {

using Json = nlohmann::ordered_json;
using Refusal = ApiRefusal;

constexpr char kOutOfMemory[] = "the server ran out of memory for this request";

// The answer's bytes go to browsers and scripts that expect UTF-8; a row
// cut inside a character must not make the document unreadable.
std::string Dump(const Json& json) {
  // Compact output with no indentation; bytes that are not valid UTF-8 are replaced with U+FFFD
  // instead of making dump throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void CheckContentType(const PlainRequest& request) {
  const std::optional<std::string> type = request.Header("Content-Type");
  if (!type) {
    throw Refusal{415, "no Content-Type: send the request as application/json"};
  }
  if (MediaTypeOf(*type) != kJsonContentType) {
    // The rejected value is passed through PrintableUtf8 before it goes back in the message.
    throw Refusal{415, "unsupported Content-Type \"" + PrintableUtf8(*type) +
                           "\": send the request as application/json"};
  }
}

ApiRequest ReadRequest(const PlainRequest& plain, bool picture,
                       ApiDeadline deadline) {
  CheckContentType(plain);
  // Checked before any parsing, so an oversized body costs no JSON work.
  if (plain.body.size() > kMaxApiBodyBytes) {
    throw Refusal{413, "request body larger than " +
                           std::to_string(kMaxApiBodyBytes) + " bytes"};
  }
  return ReadApiRequest(plain.body, picture, deadline);
}

void CheckDeadline(ApiDeadline deadline) {
  if (std::chrono::steady_clock::now() >= deadline) throw TookTooLong();
}

std::vector<std::string> OnlyFunctions(const ApiRequest& request) {
  // No name given yields an empty list, passed on to the drawing calls as the name filter.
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

PictureOptions PictureOptionsOf(const ApiRequest& request, PictureFormat format,
                                ApiDeadline deadline) {
  PictureOptions options;
  options.deadline = deadline;
  options.style = request.style;
  options.scale = request.scale;
  options.paper = request.paper;
  options.format = format;
  options.width = request.width;
  options.labels = request.labels;
  options.only_functions = OnlyFunctions(request);
  options.only_line = request.line;
  options.active_only = RequestMacros(request);
  // Known macros are passed only when the request names none of its own.
  if (!options.active_only) options.known_macros = SourceOwnMacros();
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

// The answer of a convert call, written function by function as each is
// drawn and refused as soon as its bytes pass kMaxApiAnswerBytes: what is
// counted is what would be sent, names, escapes and notes included.
class ConvertAnswer {
 public:
  void AddFunction(const ChosenFunction& f, std::string diagram) {
    Append(answer_, any_function_, FunctionJson(f, std::move(diagram)));
  }
  void AddNote(std::string note) {
    Append(notes_, any_note_, Json(std::move(note)));
  }

  std::string Take() {
    // The literals added here and below equal kTail around the notes, so the text produced is
    // exactly size_ bytes long.
    answer_ += "],\"notes\":[";
    answer_ += notes_;
    answer_ += "]}";
    return std::move(answer_);
  }

 private:
  static constexpr char kHead[] = "{\"functions\":[";
  // Both ends are counted from the start: with one 50-byte function and one 20-byte note, size_ is
  // 14 + 13 + 50 + 20 = 97, the length Take returns.
  static constexpr char kTail[] = "],\"notes\":[]}";

  void Append(std::string& list, bool& any, const Json& item) {
    const std::string bytes = Dump(item);
    // A separating comma is counted for every item after the first in its list.
    size_ += bytes.size() + (any ? 1 : 0);
    // The limit is checked before appending, so an answer over it is refused whole and never
    // truncated.
    if (size_ > kMaxApiAnswerBytes) {
      throw Refusal{413, "the diagrams of this source are larger than " +
                             std::to_string(kMaxApiAnswerBytes) +
                             " bytes: choose functions with \"function\" "
                             "or \"line\""};
    }
    if (any) list += ',';
    list += bytes;
    any = true;
  }

  std::string answer_ = kHead;  // the head and the functions so far
  std::string notes_;
  bool any_function_ = false;
  bool any_note_ = false;
  size_t size_ = sizeof kHead - 1 + sizeof kTail - 1;
};

std::string ConvertedJson(const ApiRequest& request, ApiDeadline deadline) {
  ConvertAnswer answer;
  size_t chosen = 0;
  auto add = [&](const ChosenFunction& f, std::string diagram) {
    // Checked once per function as it is delivered, so a long source stops between functions once
    // the deadline passes.
    CheckDeadline(deadline);
    ++chosen;
    // A body that never closes still counts as chosen, so a filter matching only it does not end
    // in 404.
    if (!f.closed) {
      answer.AddNote(NotClosedNote(f));
      return;
    }
    answer.AddFunction(f, std::move(diagram));
  };
  if (request.format == ApiFormat::kText) {
    DrawEachFunctionText(
        request.source, request.width, OnlyFunctions(request), request.line,
        [&](FunctionText text) { add(text.function, std::move(text.diagram)); },
        deadline, RequestMacros(request).get());
  } else {
    DrawEachPicture(request.source,
                    PictureOptionsOf(request, PictureFormat::kSvg, deadline),
                    add);
  }
  // With a name or line filter, matching nothing is 404; with neither, an empty source is a 200
  // with a note.
  if (chosen == 0) {
    if (request.function || request.line != 0) throw NothingChosen(request);
    answer.AddNote("the source holds no function");
  }
  return answer.Take();
}

// The one function a picture of one function shows, checked before
// anything is drawn.
void CheckOnlyOne(const std::vector<ChosenFunction>& chosen,
                  const ApiRequest& request) {
  // Checked on the listed functions, before any drawing is paid for.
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

// Holds the budget a PNG's pixels took while the PNG is made.
class PixelLease {
 public:
  PixelLease(const ApiBudget& pixels, size_t held, int64_t count)
      : budget_(pixels.budget), bytes_(static_cast<size_t>(count) * 4) {
    // The pixels cost four bytes each: a 1000 by 1000 PNG leases 4,000,000 bytes, waiting up to
    // pixels.wait for room before the 503.
    if (!budget_->TryAcquireBesideFor(held, bytes_, pixels.wait)) {
      budget_ = nullptr;
      throw Refusal{503,
                    "the server is busy with other conversions: try again "
                    "in a few seconds"};
    }
  }
  ~PixelLease() {
    if (budget_ != nullptr) budget_->Release(bytes_);
  }
  PixelLease(const PixelLease&) = delete;
  PixelLease& operator=(const PixelLease&) = delete;

 private:
  ByteBudget* budget_;
  size_t bytes_;
};

PlainAnswer Picture(const ApiRequest& request, ApiDeadline deadline,
                    const ApiBudget& pixels, size_t held) {
  const std::vector<ChosenFunction> chosen =
      ListChosenFunctions(request.source, OnlyFunctions(request), request.line);
  // A PDF takes every chosen function: their count is checked against kMaxPdfFunctions before
  // drawing, and only the first produced file is sent.
  if (request.format == ApiFormat::kPdf) {
    if (chosen.empty()) throw NothingChosen(request);
    if (chosen.size() > kMaxPdfFunctions) {
      throw Refusal{413,
                    "a PDF holds at most " + std::to_string(kMaxPdfFunctions) +
                        " functions, and " + std::to_string(chosen.size()) +
                        " are chosen: choose fewer with \"function\""};
    }
    PictureResult result =
        DrawPictures(request.source, "",
                     PictureOptionsOf(request, PictureFormat::kPdf, deadline));
    CheckDeadline(deadline);
    const std::string name =
        chosen.size() == 1 ? chosen[0].file_stem : "diagrams";
    return FileAnswer("application/pdf", name + ".pdf",
                      std::move(result.files.at(0).bytes));
  }
  CheckOnlyOne(chosen, request);
  const ChosenFunction& f = chosen[0];
  std::string bytes;
  if (request.format == ApiFormat::kText) {
    DrawEachFunctionText(
        request.source, request.width, OnlyFunctions(request), request.line,
        [&](FunctionText text) { bytes = f.declaration + "\n" + text.diagram; },
        deadline, RequestMacros(request).get());
    CheckDeadline(deadline);
    return FileAnswer(kTextContentType, f.file_stem + ".txt", std::move(bytes));
  }
  const bool svg = request.format == ApiFormat::kSvg;
  PictureOptions options = PictureOptionsOf(
      request, svg ? PictureFormat::kSvg : PictureFormat::kPng, deadline);
  // A PNG's pixels are its memory while it is painted: counted beside the
  // request's own share, which holds only what drawing it takes.
  std::optional<PixelLease> lease;
  if (pixels.budget != nullptr) {
    // The drawing may ask more than once; the earlier lease is released before the new one is
    // taken, so only the latest count is held, until Picture returns.
    options.reserve_pixels = [&](int64_t count) {
      lease.reset();
      lease.emplace(pixels, held, count);
    };
  }
  DrawEachPicture(request.source, options,
                  [&](const ChosenFunction&, std::string drawn) {
                    bytes = std::move(drawn);
                  });
  CheckDeadline(deadline);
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
  } catch (const PictureTooLarge& e) {
    return JsonErrorAnswer(413, e.what());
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

PlainAnswer AnswerConvertCall(const PlainRequest& plain, ApiDeadline deadline) {
  return Guarded([&] {
    const ApiRequest request = ReadRequest(plain, /*picture=*/false, deadline);
    return MakeAnswer(200, kJsonContentType, ConvertedJson(request, deadline));
  });
}

PlainAnswer AnswerPictureCall(const PlainRequest& plain, ApiDeadline deadline,
                              ApiBudget pixels) {
  return Guarded([&] {
    return Picture(ReadRequest(plain, /*picture=*/true, deadline), deadline,
                   pixels, plain.body.size() * kApiBytesPerBodyByte);
  });
}

bool IsApiPath(std::string_view path) {
  // Compares the first five bytes with "/api/"; a shorter path such as "/api" compares whole and
  // does not match.
  return path.substr(0, sizeof kApiPathPrefix - 1) == kApiPathPrefix;
}

}  // namespace qvb
