// End-to-end speed of `vons convert` with the embedded service, side by
// side with its floor: as many bare POSTs of the same sizes, each over a new
// loopback connection to a trivial handler, plus a byte copy of the file.
//
// Usage: vons_bench [FUNCTIONS] [ROUNDS]   (defaults 4000 and 3)

#include <curl/curl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/convert_body.h"
#include "engine/diagram_engine.h"
#include "pipeline/body_collector.h"
#include "platform/memory_tuning.h"
#include "protocol/byte_units.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_writer.h"
#include "server/conversion_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A C file of `functions` functions of varied size, and the bodies as the
// collector will send them.
std::string GenerateSource(int functions, std::vector<std::string>* bodies) {
  std::string source = "#include <stdio.h>\n\n";
  for (int i = 0; i < functions; ++i) {
    std::string n = std::to_string(i);
    std::string body = "\n    int s = 0, i;\n";
    for (int k = 0; k < 1 + i % 4; ++k) {
      body +=
          "    for (i = 0; i < n; i++) {\n"
          "        if (a[i] < " +
          std::to_string(k) +
          ") continue;\n"
          "        s += a[i] * " +
          n +
          ";\n"
          "    }\n";
    }
    body +=
        "    switch (s) {\n    case 0: return -1;\n"
        "    default: break;\n    }\n    return s;\n}";
    source += "/* function " + n + " */\nint f" + n +
              "(const int *a, int n)\n{" + body + "\n\n";
    std::string normalised = body;
    for (char& c : normalised) {
      if (c == '\n') c = ' ';
    }
    normalised = qvb::NormaliseBody(normalised);
    bodies->push_back(normalised);
  }
  return source;
}

double TimeVons(const std::string& source, const std::string& out) {
  auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("VONS_SERVICE");
    ::execl(VONS_BINARY, VONS_BINARY, "convert", source.c_str(), "--utf8", "-o",
            out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "vons failed\n");
    std::exit(1);
  }
  return Seconds(Clock::now() - start);
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// One POST of `body` over a new connection, closed afterwards.
void BarePost(const std::string& url, const std::string& body) {
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
  const std::string action =
      std::string("SOAPAction: \"") + qvb::kServiceAction + "\"";
  headers = curl_slist_append(headers, action.c_str());
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  if (curl_easy_perform(curl) != CURLE_OK) {
    std::fprintf(stderr, "bare POST failed\n");
    std::exit(1);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

double TimeFloor(const std::string& source, const std::string& copy,
                 const std::string& url,
                 const std::vector<std::string>& envelopes) {
  auto start = Clock::now();
  std::filesystem::copy_file(source, copy,
                             std::filesystem::copy_options::overwrite_existing);
  for (const std::string& e : envelopes) BarePost(url, e);
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  // As the programs do, so that the figures are the ones users get.
  qvb::KeepLargeBuffersInProcess();
  const int functions = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  curl_global_init(CURL_GLOBAL_ALL);

  char tmpl[] = "/tmp/qvb-vons-bench-XXXXXX";
  const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
  std::vector<std::string> bodies;
  const std::string text = GenerateSource(functions, &bodies);
  const std::string source = dir + "many.c";
  std::ofstream(source, std::ios::binary) << text;

  // The floor's requests are the real ones, answered by a server whose
  // drawing only looks the diagram up: the same bytes move, without the
  // engine's work.
  std::vector<std::string> envelopes;
  std::unordered_map<size_t, std::u16string> diagrams;
  for (const std::string& b : bodies) {
    const std::u16string wide = qvb::Widen(b);
    envelopes.push_back(qvb::BuildRequestEnvelope(wide));
    diagrams[wide.size()] = qvb::DrawDiagram(wide);
  }
  qvb::ConversionServer bare([&diagrams](std::u16string_view body) {
    auto it = diagrams.find(body.size());
    return it == diagrams.end() ? std::u16string() : it->second;
  });
  bare.Start("127.0.0.1", 0);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(bare.Port()) + qvb::kServicePath;

  std::vector<double> vons, floor;
  TimeFloor(source, dir + "copy.c", url, envelopes);  // warm up
  for (int r = 0; r < rounds; ++r) {
    floor.push_back(TimeFloor(source, dir + "copy.c", url, envelopes));
    vons.push_back(TimeVons(source, dir + "out.txt"));
  }
  bare.Stop();
  const double v = Median(vons), f = Median(floor);
  std::printf("functions: %d, source: %.1f KB, rounds: %d (medians)\n",
              functions, text.size() / 1e3, rounds);
  std::printf("floor (copy + bare POSTs): %7.3f s\n", f);
  std::printf("vons convert:              %7.3f s\n", v);
  std::printf("ratio vons/floor:          %7.2f (goal <= 1.50)\n", v / f);
  std::filesystem::remove_all(dir);
  curl_global_cleanup();
  return 0;
}
