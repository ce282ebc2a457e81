/*
 * Turns an embed request into one SVG picture. The steps are: read the query into drawing options,
 * take the source from a POST body or from the link, and hold a budget lease sized by that source.
 * Then pick the function, or wrap a bare snippet in one, and keep the first closed function that
 * DrawEachPicture yields. Link decoding is base64 into bytes, then zlib inflation. Every refusal
 * is an ApiRefusal, which AnswerEmbedCall turns into a text/plain answer with its status.
 */
#include "server/embed_route.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "pipeline/picture_conversion.h"
#include "platform/errors.h"
#include "server/api_request.h"
#include "server/json_api.h"

namespace qvb {
namespace {

// A source that holds no function is drawn as the body of this one.
constexpr char kSnippetHead[] = "void structogram(void) {\n";
constexpr char kSnippetTail[] = "\n}\n";

// Takes both the URL-safe and the standard alphabet, so `-` and `+` are both 62, and `_` and `/`
// are both 63.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

std::string Base64Decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    if (v < 0) {
      throw ApiRefusal{400, "the link is not base64url: it holds '" +
                                std::string(1, c) + "'"};
    }
    // Each character adds 6 bits, and a byte is emitted once 8 are held. For "QQ" (16, 16), the
    // bits are 010000 010000; after the second character 12 are held, so (bits >> 4) gives 65,
    // 'A'. The 4 bits left over are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xFF);
    }
  }
  return out;
}

// Inflates `data` framed as `window_bits` says; nothing when it is not
// whole data of that framing. Throws ApiRefusal 413 past the limit.
std::optional<std::string> Inflate(const std::string& data, int window_bits) {
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[64 * 1024];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    if (out.size() + produced > kMaxApiBodyBytes) {
      inflateEnd(&z);
      throw ApiRefusal{413, "the source is larger than " +
                                std::to_string(kMaxApiBodyBytes) + " bytes"};
    }
    out.append(chunk, produced);
    // Stops when the input is used up and inflate produced nothing, as with truncated data that
    // never reaches its end marker; without this the loop would keep calling inflate for ever.
    if (result == Z_OK && z.avail_in == 0 && produced == 0) break;
  }
  // Whole only if the stream ended and no bytes trail it; data with anything after the deflate
  // stream is refused, not cut short.
  const bool whole = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

int PercentValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes an HTML form value: `+` becomes a space, and `%` with two hex digits becomes that byte,
// so "a%2Fb+c" gives "a/b c". A `%` without two valid hex digits after it is kept as it is.
std::string FormDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() + 0 &&
               PercentValue(text[i + 1]) >= 0 &&
               PercentValue(text[i + 2]) >= 0) {
      out += static_cast<char>(PercentValue(text[i + 1]) * 16 +
                               PercentValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

int WholeQueryNumber(std::string_view name, const std::string& value, int low,
                     int high) {
  int n = 0;
  for (char c : value) {
    // Any non-digit sets n to -1, and so does reaching a value above 100,000,000 before the next
    // digit; that bound keeps n * 10 + 9 within int. An empty value leaves n at 0, but it is
    // refused on its own test below.
    if (c < '0' || c > '9' || n > 100'000'000) n = -1;
    if (n < 0) break;
    n = n * 10 + (c - '0');
  }
  if (value.empty() || n < low || n > high) {
    throw ApiRefusal{400, std::string(name) + " must be a whole number from " +
                              std::to_string(low) + " to " +
                              std::to_string(high)};
  }
  return n;
}

// The query's choices: ?function=NAME&line=N&style=din&labels=de&width=80.
struct EmbedChoice {
  std::vector<std::string> functions;
  int line = 0;
  PictureOptions options;
};

EmbedChoice ReadQuery(std::string_view query) {
  EmbedChoice choice;
  choice.options.format = PictureFormat::kSvg;
  choice.options.known_macros = SourceOwnMacros();
  // Splits on `&` and skips empty pairs, as in "a&&b". A pair without `=` gets an empty value.
  // Each `function` is added to the list; for every other name the last one given wins.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    const std::string name = FormDecoded(pair.substr(0, eq));
    const std::string value =
        eq == std::string_view::npos ? "" : FormDecoded(pair.substr(eq + 1));
    if (name == "function") {
      choice.functions.push_back(value);
    } else if (name == "line") {
      choice.line = WholeQueryNumber(name, value, 1, 1'000'000'000);
    } else if (name == "width") {
      choice.options.width = WholeQueryNumber(name, value, 30, 1000);
    } else if (name == "style") {
      const std::optional<PictureStyle> style = ParsePictureStyle(value);
      if (!style) throw ApiRefusal{400, "style must be din or rows"};
      choice.options.style = *style;
    } else if (name == "labels") {
      if (value != "de" && value != "en") {
        throw ApiRefusal{400, "labels must be de or en"};
      }
      choice.options.labels =
          value == "de" ? IfLabels::kGerman : IfLabels::kEnglish;
    } else {
      throw ApiRefusal{400, "unknown parameter " + PrintableUtf8(name) +
                                ": a link takes function, line, style, "
                                "labels and width"};
    }
  }
  return choice;
}

std::string SourceOf(const PlainRequest& request) {
  if (request.method == "POST") {
    const std::optional<std::string> type = request.Header("Content-Type");
    if (!type || MediaTypeOf(*type) != "text/plain") {
      throw ApiRefusal{415, "send the source as text/plain"};
    }
    if (request.body.size() > kMaxApiBodyBytes) {
      throw ApiRefusal{413, "the source is larger than " +
                                std::to_string(kMaxApiBodyBytes) + " bytes"};
    }
    return request.body;
  }
  // sizeof counts the array's terminating NUL, so the substring also skips the `/` after the
  // prefix: "/structogram/svg/XYZ" gives "XYZ".
  return DecodeEmbeddedSource(
      std::string_view(request.path).substr(sizeof kEmbedPath));
}

// The source's share of the budget while it is drawn.
class SourceLease {
 public:
  // Reserves the source's size times kApiBytesPerBodyByte, waiting at most budget.wait, and gives
  // it back when the lease is destroyed. With no budget, nothing is reserved.
  SourceLease(const ApiBudget& budget, size_t source_bytes)
      : budget_(budget.budget), bytes_(source_bytes * kApiBytesPerBodyByte) {
    if (budget_ != nullptr && !budget_->TryAcquireFor(bytes_, budget.wait)) {
      budget_ = nullptr;
      throw ApiRefusal{503,
                       "the server is busy with other conversions: try again "
                       "in a few seconds"};
    }
  }
  ~SourceLease() {
    if (budget_ != nullptr) budget_->Release(bytes_);
  }
  SourceLease(const SourceLease&) = delete;
  SourceLease& operator=(const SourceLease&) = delete;

 private:
  ByteBudget* budget_;
  size_t bytes_;
};

PlainAnswer Svg(const PlainRequest& request, ApiDeadline deadline,
                const ApiBudget& budget) {
  // The query is read before the source is decoded and before the budget is taken, so a bad
  // parameter is refused without inflating anything or waiting for room.
  EmbedChoice choice = ReadQuery(request.query);
  std::string source = SourceOf(request);
  const SourceLease lease(budget, source.size());
  std::vector<ChosenFunction> chosen =
      ListChosenFunctions(source, choice.functions, choice.line);
  // A source with no function is drawn as a snippet only when nothing was asked for; a named
  // function or line that matches nothing is a 404.
  if (chosen.empty()) {
    if (!choice.functions.empty() || choice.line != 0) {
      throw ApiRefusal{404, "no such function in the source"};
    }
    source = kSnippetHead + source + kSnippetTail;
  }
  choice.options.only_functions = choice.functions;
  choice.options.only_line = choice.line;
  choice.options.deadline = deadline;
  std::string svg;
  bool drawn = false;
  // Only the first closed function is kept. An unclosed one is skipped, so if every function is
  // unclosed the answer is a 400.
  DrawEachPicture(source, choice.options,
                  [&](const ChosenFunction& f, std::string bytes) {
                    if (drawn || !f.closed) return;
                    svg = std::move(bytes);
                    drawn = true;
                  });
  // The deadline is checked after drawing, so a picture finished too late is thrown away rather
  // than sent.
  if (std::chrono::steady_clock::now() >= deadline) throw TookTooLong();
  if (!drawn) throw ApiRefusal{400, "the function's body never closes"};
  PlainAnswer answer = MakeAnswer(200, "image/svg+xml", std::move(svg));
  // The same link always gives the same picture.
  answer.SetHeader("Cache-Control", "public, max-age=86400");
  return answer;
}

}  // namespace

bool IsEmbedPath(std::string_view path) {
  // The prefix must end the path or be followed by `/`, so "/structogram/svgx" does not match.
  const std::string_view prefix = kEmbedPath;
  return path.substr(0, prefix.size()) == prefix &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

std::string DecodeEmbeddedSource(std::string_view encoded) {
  const std::string compressed = Base64Decode(encoded);
  // zlib's framing (as most tools write it), else raw deflate.
  for (int bits : {15, -15}) {
    if (std::optional<std::string> source = Inflate(compressed, bits)) {
      return std::move(*source);
    }
  }
  throw ApiRefusal{400,
                   "the link does not hold deflated data: encode the source "
                   "with deflate and base64url"};
}

PlainAnswer AnswerEmbedCall(const PlainRequest& request, ApiDeadline deadline,
                            const ApiBudget& budget) {
  // Only ApiRefusal, std::bad_alloc and this library's Exception are turned into answers here; any
  // other exception reaches the caller.
  try {
    return Svg(request, deadline, budget);
  } catch (const ApiRefusal& refusal) {
    return TextAnswer(refusal.status, refusal.message);
  } catch (const std::bad_alloc&) {
    return TextAnswer(503, "the server ran out of memory for this request");
  } catch (const Exception& e) {
    return TextAnswer(400, e.what());
  }
}

}  // namespace qvb
