/*
 * Sends one HTTP request per call through a libcurl easy handle and gathers the answer. A Transfer
 * is shared by the callbacks through their user pointer: OnBody and OnHeader fill its response,
 * and OnRead draws down generated_left to make up a body. SendRaw picks the body mode in this
 * order: generated bytes, then HEAD, then an explicit body or a method other than GET. It then
 * fills in the status on success or the error text on failure. Envelope builds the SOAP text that
 * such requests carry.
 */
#include "tests/server/raw_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qvb::testing {
namespace {

struct Transfer {
  RawResponse response;
  size_t generated_left = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  // Returning the full count tells libcurl everything was taken; any smaller number would abort
  // the transfer.
  return size * count;
}

// Strips every trailing whitespace character, which removes the line's CR LF, but only leading
// spaces: a value of a space, text/xml, CR LF becomes text/xml.
std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
    s.pop_back();
  }
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  // The status line and the blank line that ends the headers have no colon and are skipped. A
  // repeated name keeps only its last value in the map.
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    std::string value = Trim(line.substr(colon + 1));
    if (name == "content-type") t->response.content_type = value;
    if (name == "allow") t->response.allow = value;
    if (name == "connection") t->response.connection = value;
    t->response.headers[name] = value;
  }
  return size * count;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Hands out at most what the buffer holds. For example, 100000 bytes with a 65536-byte buffer go
  // out as 65536, then 34464, then 0, and the 0 ends the body.
  size_t n = std::min(size * count, t->generated_left);
  std::memset(buffer, 'a', n);
  t->generated_left -= n;
  return n;
}

}  // namespace

RawResponse SendRaw(int port, const RawRequest& request) {
  Transfer t;
  CURL* curl = curl_easy_init();
  std::string url = "http://127.0.0.1:" + std::to_string(port) + request.path;
  curl_slist* headers = nullptr;
  bool has_expect = false;
  for (const std::string& h : request.headers) {
    headers = curl_slist_append(headers, h.c_str());
    if (h.rfind("Expect:", 0) == 0) has_expect = true;
  }
  // An Expect header with no value stops libcurl from adding its own Expect: 100-continue and
  // waiting for the interim answer.
  if (!has_expect) headers = curl_slist_append(headers, "Expect:");
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // NOSIGNAL keeps libcurl from using signals for its timeout, and the timeout bounds the whole
  // transfer to 60 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  if (request.generated_bytes > 0) {
    t.generated_left = request.generated_bytes;
    if (request.chunked) {
      headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.generated_bytes));
    }
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || !request.body.empty()) {
    // A GET with a body also lands here. POSTFIELDS makes libcurl send it as a POST, and the
    // custom method set below puts GET back on the request line. The explicit size means an empty
    // body still goes out as Content-Length: 0.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
  if (request.method != "POST" && request.method != "HEAD") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
  } else {
    t.response.error = error[0] ? error : curl_easy_strerror(code);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return t.response;
}

std::string Envelope(const std::string& operation, const std::string& ns,
                     const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n"
         "<SOAP-ENV:Envelope"
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<SOAP-ENV:Body><NS1:" +
         operation + " xmlns:NS1=\"" + ns + "\">" + inner +
         "</NS1:" + operation + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

}  // namespace qvb::testing
