// What the conversion service costs beyond HTTP itself: N bodies through
// ConvertBody against the embedded service, against N bare POSTs of the
// same request bytes to a trivial handler on the same server that answers
// with as many bytes as the real answer. Both go through a fresh libcurl
// handle and connection per request, interleaved in one run. Goal: at most
// 1.5 times the bare time.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/convert_body.h"
#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "platform/memory_tuning.h"
#include "protocol/byte_units.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/embedded_service.h"
#include "server/soap_endpoint.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;
// Realistic C bodies of a few sizes, from a one-liner to a long function.
std::vector<std::string> Corpus() {
  const std::string pieces[] = {
      "int s = 0, i; ",
      "if (x < 0) s = -1; else s = 2; ",
      "while (s > 100) s /= 2; ",
      "for (i = 0; i < n; i++) { if (a[i] < 0) continue; s += a[i]; } ",
      "switch (x) { case 1: case 2: s = 12; break; case 3: s = 3; default: "
      "s = -1; } ",
      "if (s < 0) log_error(\"negative\"); else if (s == 0) goto out; else s "
      "= s * 2 + 1; ",
      "do { s--; } while (s > 50); ",
      "p = malloc(sizeof *p * n); if (p == NULL) { perror(\"malloc\"); "
      "return -1; } ",
  };
  std::vector<std::string> corpus;
  for (size_t count : {1, 3, 8, 20, 60, 200}) {
    std::string body;
    for (size_t i = 0; i < count; ++i) body += pieces[i % std::size(pieces)];
    corpus.push_back(body + "out: return s; }");
  }
  return corpus;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One request as the SOAP client sends it, on a fresh handle and
// connection, and nothing else.
std::string BarePost(const std::string& url, const std::string& envelope) {
  std::string answer;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  const std::string action =
      std::string("SOAPAction: \"") + qvb::kServiceAction + "\"";
  for (const char* h :
       {action.c_str(), "Content-Type: text/xml", "Accept:", "Expect:"}) {
    headers = curl_slist_append(headers, h);
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(envelope.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    std::fprintf(stderr, "bare POST failed: %s\n", curl_easy_strerror(code));
    std::exit(1);
  }
  return answer;
}

double Median(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main() {
  // As the programs do, so that the figures are the ones users get.
  qvb::KeepLargeBuffersInProcess();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  unsetenv("VONS_SERVICE");
  const std::vector<std::string> corpus = Corpus();

  // The floor is the same server whose drawing only looks the diagram up,
  // so both sides move the same bytes and only the engine's work differs.
  std::vector<std::string> envelopes;
  std::unordered_map<size_t, std::u16string> diagrams;
  size_t body_bytes = 0;
  for (const std::string& body : corpus) {
    std::u16string wide = qvb::Widen(body);
    envelopes.push_back(qvb::BuildRequestEnvelope(wide));
    diagrams[wide.size()] = qvb::DrawDiagram(wide);
    body_bytes += body.size();
  }

  qvb::EmbeddedService service;
  qvb::ConversionServer bare([&diagrams](std::u16string_view body) {
    auto it = diagrams.find(body.size());
    return it == diagrams.end() ? std::u16string() : it->second;
  });
  bare.Start("127.0.0.1", 0);
  const qvb::ServiceClientFactory factory =
      qvb::SoapClientFactory(service.Address());
  const std::string bare_url =
      "http://127.0.0.1:" + std::to_string(bare.Port()) + qvb::kServicePath;

  // Warm-up, and a check that the service answers right.
  qvb::ServiceCallState call;
  std::string diagram;
  for (const std::string& body : corpus) {
    qvb::ConvertBody(body, factory, &call, &diagram);
    if (diagram != qvb::Narrow(qvb::DrawDiagram(qvb::Widen(body)))) {
      std::fprintf(stderr, "wrong diagram from the service\n");
      return 1;
    }
    BarePost(bare_url, envelopes[0]);
  }

  // Per body size, samples of: the whole call; the same request bytes
  // POSTed by the bare transport to the service path (the server's share
  // without the client's); the bare exchange; and the CPU work of each side
  // measured apart. Medians, since other processes share these cores.
  struct Samples {
    std::vector<double> service, raw_soap, bare, server_cpu, client_cpu;
  };
  std::vector<Samples> samples(corpus.size());
  const std::string soap_url =
      "http://" + service.Address().HostPort() + qvb::kServicePath;
  Clock::duration service_total{};
  Clock::duration bare_total{};
  int n = 0;
  auto us = [](Clock::duration d) { return Seconds(d) * 1e6; };
  // A new order each round, so that no size always follows the largest.
  std::vector<size_t> order(corpus.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 shuffle(42);
  for (int round = 0; round < kRounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t i : order) {
      auto t0 = Clock::now();
      qvb::ConvertBody(corpus[i], factory, &call, &diagram);
      call.Reset();  // closes the connection, as the bare side does
      auto t1 = Clock::now();
      BarePost(bare_url, envelopes[i]);
      auto t2 = Clock::now();
      BarePost(soap_url, envelopes[i]);
      auto t3 = Clock::now();
      qvb::HttpAnswer answer = qvb::AnswerServiceCall(
          std::string("text/xml"), std::nullopt, envelopes[i]);
      auto t4 = Clock::now();
      qvb::ReadAnswerEnvelope(answer.body);
      qvb::BuildRequestEnvelope(qvb::Widen(corpus[i]));
      auto t5 = Clock::now();
      samples[i].service.push_back(us(t1 - t0));
      samples[i].bare.push_back(us(t2 - t1));
      samples[i].raw_soap.push_back(us(t3 - t2));
      samples[i].server_cpu.push_back(us(t4 - t3));
      samples[i].client_cpu.push_back(us(t5 - t4));
      service_total += t1 - t0;
      bare_total += t2 - t1;
      ++n;
    }
  }

  std::printf(
      "server_bench: %d calls, %zu body sizes x %d rounds, a fresh "
      "connection each; medians in us\n",
      n, corpus.size(), kRounds);
  std::printf("  %7s %8s %9s %9s %8s %6s %10s %10s\n", "body B", "answer B",
              "service", "raw soap", "bare", "ratio", "server cpu",
              "client cpu");
  double service_sum = 0, raw_sum = 0, bare_sum = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    Samples& s = samples[i];
    double service_us = Median(s.service), raw_us = Median(s.raw_soap),
           bare_us = Median(s.bare);
    service_sum += service_us;
    raw_sum += raw_us;
    bare_sum += bare_us;
    std::printf("  %7zu %8zu %9.1f %9.1f %8.1f %6.2f %10.1f %10.1f\n",
                corpus[i].size(),
                qvb::BuildResponseEnvelope(diagrams[corpus[i].size()]).size(),
                service_us, raw_us, bare_us, service_us / bare_us,
                Median(s.server_cpu), Median(s.client_cpu));
  }
  std::printf("  total time: ConvertBody %.1f ms, bare %.1f ms, ratio %.2f\n",
              Seconds(service_total) * 1e3, Seconds(bare_total) * 1e3,
              Seconds(service_total) / Seconds(bare_total));
  std::printf("  server's share (raw soap / bare, sum of medians): %.2f\n",
              raw_sum / bare_sum);
  double ratio = service_sum / bare_sum;
  std::printf(
      "  ratio ConvertBody/bare (sum of medians): %.2f (goal <= 1.50) %s\n",
      ratio, ratio <= 1.5 ? "OK" : "OVER");
  curl_global_cleanup();
  return 0;
}
