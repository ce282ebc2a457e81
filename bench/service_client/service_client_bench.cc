// What the SOAP client adds to one call beyond the HTTP exchange itself:
// the client's call (new client, envelope, POST, reading the answer
// straight to the diagram's bytes) against a bare POST of the same bytes on
// a fresh handle, to the same loopback server with the same canned answer,
// interleaved in one run.
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "client/convert_body.h"
#include "client/service_client.h"
#include "client/soap_client.h"
#include "platform/memory_tuning.h"
#include "protocol/byte_units.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 3000;

// A function body of about `bytes` bytes.
std::string SampleBody(size_t bytes) {
  std::string body;
  while (body.size() < bytes) {
    body += "if (a[i] < 0 && p->next != NULL) { s += a[i] * 2; } else ";
  }
  return body + "{ return s; } }";
}

// A diagram of `rows` rows of `width` units drawn like the engine draws:
// the top row, then text rows and separator rows by turns.
std::u16string SampleDiagram(size_t width, size_t rows) {
  std::u16string d = u"\u00DA";
  d.append(width - 2, u'\u00C4');
  d += u'\u00BF';
  for (size_t r = 1; r < rows; ++r) {
    if (r % 2) {
      std::u16string text = u"\u00B3s += a[i] * 2;";
      text.resize(width - 1, u' ');
      d += text + u'\u00B3';
    } else {
      d += u'\u00C3';
      d.append(width - 2, u'\u00C4');
      d += u'\u00B4';
    }
  }
  return d;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The same request on a fresh handle and connection, nothing else.
void BarePost(const std::string& url, const std::string& envelope,
              curl_slist* headers) {
  std::string answer;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, qvb::kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, envelope.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(envelope.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  if (curl_easy_perform(c) != CURLE_OK || answer.empty()) {
    std::fprintf(stderr, "bare POST failed\n");
    std::exit(1);
  }
  curl_easy_cleanup(c);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double MicrosPerCall(int calls, F&& f) {
  auto start = Clock::now();
  for (int i = 0; i < calls; ++i) f();
  std::chrono::duration<double, std::micro> d = Clock::now() - start;
  return d.count() / calls;
}

struct Sizes {
  const char* name;
  size_t body_bytes;
  size_t width;
  size_t rows;
};

// Runs the three measurements for one size, interleaved round by round.
bool Measure(const Sizes& sizes) {
  const std::string body = SampleBody(sizes.body_bytes);
  const std::u16string diagram = SampleDiagram(sizes.width, sizes.rows);
  const std::string answer = qvb::BuildResponseEnvelope(diagram);
  const std::string envelope = qvb::BuildRequestEnvelope(qvb::Widen(body));

  httplib::Server server;
  server.Post(qvb::kServicePath,
              [&](const httplib::Request&, httplib::Response& res) {
                res.set_content(answer, "text/xml; charset=utf-8");
              });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();

  const qvb::ServiceAddress address{"127.0.0.1", port};
  const std::string url = address.EndpointUrl();
  curl_slist* headers = nullptr;
  headers = curl_slist_append(
      headers, "SOAPAction: \"urn:QuorvimbleIntf-IQuorvimble#CtoVoNS\"");
  headers = curl_slist_append(headers, "Content-Type: text/xml");
  headers = curl_slist_append(headers, "Accept:");
  headers = curl_slist_append(headers, "Expect:");

  const qvb::ServiceClientFactory factory = qvb::SoapClientFactory(address);
  qvb::ServiceCallState call;
  std::string diagram_text;
  auto client_call = [&] {
    qvb::ConvertBody(body, factory, &call, &diagram_text);
  };
  auto bare_call = [&] { BarePost(url, envelope, headers); };
  auto in_process = [&] {
    std::string request = qvb::BuildRequestEnvelopeLatin1(body);
    std::string narrow = qvb::ReadAnswerEnvelopeBytes(answer);
    if (request.empty() || narrow.empty()) std::exit(1);
  };

  client_call();  // warm up both paths and the server
  bare_call();
  if (diagram_text != qvb::Narrow(diagram)) {
    std::fprintf(stderr, "wrong diagram\n");
    std::exit(1);
  }
  // One exchange of each kind by turns, and twenty in-process calls as
  // warm as a run of bodies keeps them, so that load from elsewhere on the
  // machine falls on all of them alike; medians of the samples.
  auto parse_only = [&] {
    if (qvb::ReadAnswerEnvelopeBytes(answer).empty()) std::exit(1);
  };
  std::vector<double> client, bare, xml, parse;
  for (int i = 0; i < kCalls; ++i) {
    client.push_back(MicrosPerCall(1, client_call));
    call.Reset();
    bare.push_back(MicrosPerCall(1, bare_call));
    xml.push_back(MicrosPerCall(20, in_process));
    parse.push_back(MicrosPerCall(20, parse_only));
  }
  server.stop();
  thread.join();
  curl_slist_free_all(headers);

  const double c = Median(client), b = Median(bare), x = Median(xml),
               p = Median(parse);
  std::printf(
      "%s: body %zu bytes (request %zu), diagram %zu units "
      "(answer %zu bytes), %d calls of each kind\n",
      sizes.name, body.size(), envelope.size(), diagram.size(), answer.size(),
      kCalls);
  std::printf("  SOAP client call             %8.1f us/call (median)\n", c);
  std::printf("  bare POST of the same bytes  %8.1f us/call (median)\n", b);
  std::printf("  added by the client          %8.1f us/call (ratio %.3f)\n",
              c - b, c / b);
  std::printf("  envelope and answer read     %8.1f us/call, no network\n", x);
  std::printf("  of which reading the answer  %8.1f us/call\n", p);
  const bool met = c - b <= 20.0 && c / b <= 1.3;
  std::printf("  goal: at most 20 us and 1.3x a bare POST: %s\n\n",
              met ? "met" : "NOT met");
  return met;
}

}  // namespace

int main() {
  // As the programs do, so that the figures are the ones users get.
  qvb::KeepLargeBuffersInProcess();
  for (const char* name : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
    unsetenv(name);
  }
  // A function of a dozen lines, like the one of the design sketch, and a
  // long one.
  Measure({"typical function", 400, 48, 47});
  Measure({"long function", 2000, 100, 80});
  return 0;
}
