// Whether answering a request takes time in proportion to its size, for
// every shape of request that has strained a reader (an object of many
// keys, deep nesting, one long string full of escapes, many small
// functions; for SOAP many attributes, deep nesting, a long text full of
// entities, many statements): the time per byte at 1 KB, 16 KB, 256 KB
// and 4 MB, measured side by side in one run, the fastest of several
// rounds. The calls are the server's own (AnswerConvertCall,
// AnswerServiceCall) without HTTP, so a refusal is timed as well as a
// drawing.
//
// A small request costs more per byte (the call's fixed cost), never
// less; past that, time per byte must not grow: each size at most
// kMaxGrowth times the one before, where a reader quadratic in its input
// makes sixteen times. The run says so and exits 1 otherwise.
//
// One start tag of 4 MB of attributes costs about three times per byte
// what one of 256 KB does, though expat's instructions per byte are the
// same (callgrind: 260 per byte at 500 KB and at 2 MB): the tag's
// attribute table outgrows the caches.
//
// Usage: request_scaling_bench [ROUNDS]   (default 3)

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "server/json_api.h"
#include "server/soap_endpoint.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cache effects alone make 4 MB cost up to three times more per byte than
// 256 KB (see above); a quadratic step makes sixteen times.
constexpr double kMaxGrowth = 4.0;
constexpr int kSizes = 4;
// The largest just under the JSON API's 4 MiB, so that it is read, not
// refused for its size.
constexpr size_t kSizeBytes[kSizes] = {1 << 10, 16 << 10, 256 << 10, 4'000'000};

struct Shape {
  const char* name;
  bool soap;
  // A request body of about `bytes` bytes.
  std::function<std::string(size_t bytes)> make;
};

std::string Repeat(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

std::string Envelope(const std::string& envelope_attributes,
                     const std::string& header, const std::string& s_in) {
  return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="
         "\"http://schemas.xmlsoap.org/soap/envelope/\"" +
         envelope_attributes + ">" + header +
         "<SOAP-ENV:Body><NS1:CtoVoNS "
         "xmlns:NS1=\"urn:QuorvimbleIntf-IQuorvimble\"><s_in>" +
         s_in + "</s_in></NS1:CtoVoNS></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

const Shape kShapes[] = {
    {"json many keys", false,
     [](size_t bytes) {
       std::string body = "{";
       for (int i = 0; body.size() < bytes; ++i) {
         body += "\"k" + std::to_string(i) + "\":1,";
       }
       return body + "\"source\":\"\"}";
     }},
    {"json deep nesting", false,
     [](size_t bytes) {
       return "{\"source\":\"\",\"width\":" + Repeat("[", bytes) + "}";
     }},
    {"json long string", false,
     [](size_t bytes) {
       return "{\"source\":\"int f() { s = \\\"" +
              Repeat("\\n\\u00e9\\\\ \\t", bytes) + "\\\"; }\"}";
     }},
    {"json small functions", false,
     [](size_t bytes) {
       std::string source;
       for (int i = 0; source.size() < bytes; ++i) {
         source += "int f" + std::to_string(i) + "(void){return 1;}\\n";
       }
       return "{\"source\":\"" + source + "\",\"width\":30}";
     }},
    {"soap many attributes", true,
     [](size_t bytes) {
       std::string attributes;
       for (int i = 0; attributes.size() < bytes; ++i) {
         attributes += " a" + std::to_string(i) + "=\"1\"";
       }
       return Envelope(attributes, "", "x = 1; }");
     }},
    {"soap deep nesting", true,
     [](size_t bytes) {
       const size_t depth = bytes / 7;
       return Envelope("",
                       "<SOAP-ENV:Header>" + Repeat("<a>", depth * 3) +
                           Repeat("</a>", depth * 4) + "</SOAP-ENV:Header>",
                       "x = 1; }");
     }},
    {"soap long text", true,
     [](size_t bytes) {
       return Envelope(
           "", "",
           "s = \"" + Repeat("&lt;&amp;&#x4e2d;&gt; ", bytes) + "\"; }");
     }},
    {"soap many statements", true,
     [](size_t bytes) {
       return Envelope("", "", Repeat("if (a &lt; b) x = 1; ", bytes) + "}");
     }},
};

void Answer(const Shape& shape, const std::string& body) {
  if (shape.soap) {
    const qvb::HttpAnswer answer = qvb::AnswerServiceCall(
        "text/xml", "\"urn:QuorvimbleIntf-IQuorvimble#CtoVoNS\"", body,
        nullptr);
    if (answer.body.empty()) std::abort();
    return;
  }
  qvb::PlainRequest request;
  request.method = "POST";
  request.path = qvb::kConvertPath;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body;
  if (qvb::AnswerConvertCall(request).body.empty()) std::abort();
}

// Time per byte of answering `body` `repeats` times in a row.
double NanosPerByte(const Shape& shape, const std::string& body, int repeats) {
  const auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) Answer(shape, body);
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  return s * 1e9 / static_cast<double>(body.size() * repeats);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  // Every buffer stays with the process, so that what is measured is the
  // readers' own work, not the mapping of fresh pages for large buffers.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  bool flat = true;
  std::printf("%-22s %9s %9s %9s %9s %9s\n", "ns per byte", "1 KB", "16 KB",
              "256 KB", "4 MB", "growth");
  for (const Shape& shape : kShapes) {
    std::string bodies[kSizes];
    double per_byte[kSizes];
    for (int k = 0; k < kSizes; ++k) {
      bodies[k] = shape.make(kSizeBytes[k]);
      per_byte[k] = 1e300;
    }
    // The sizes take turns within each round, each answered as many times
    // as makes about a megabyte, and the fastest round counts.
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < kSizes; ++k) {
        const int repeats = static_cast<int>(
            std::max<size_t>(1, (size_t{1} << 20) / kSizeBytes[k]));
        per_byte[k] =
            std::min(per_byte[k], NanosPerByte(shape, bodies[k], repeats));
      }
    }
    double growth = 0;
    for (int k = 1; k < kSizes; ++k) {
      growth = std::max(growth, per_byte[k] / per_byte[k - 1]);
    }
    const bool ok = growth <= kMaxGrowth;
    flat = flat && ok;
    std::printf("%-22s %9.2f %9.2f %9.2f %9.2f %8.2fx%s\n", shape.name,
                per_byte[0], per_byte[1], per_byte[2], per_byte[3], growth,
                ok ? "" : "  NOT FLAT");
  }
  std::printf(
      "time per byte %s (goal: each size at most %.1fx the one before)\n",
      flat ? "stays flat" : "does NOT stay flat", kMaxGrowth);
  return flat ? 0 : 1;
}
