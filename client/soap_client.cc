/*
 * Talks SOAP over HTTP with libcurl. Post opens one easy handle per client on demand, performs the
 * request while answering 401 or 407 through the prompt, checks the status and content type, and
 * hands back the body. The handle stays on the client for later calls unless Fail or a cancelled
 * prompt drops it. Transfer's callbacks keep the body and the last response head. The factory
 * functions fix the service address and share the prompt among the clients they make.
 */
#include "client/soap_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "protocol/ascii_case.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"

namespace qvb {
namespace {

// Limits only the connect phase; once connected, the stall limit applies instead.
constexpr long kConnectTimeoutSeconds = 30;
// A server that keeps asking for credentials after this many answers is
// not going to accept any.
constexpr int kMaxCredentialRounds = 10;

// curl_global_init itself is not thread-safe; call_once runs it once before any handle is made on
// any thread.
void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header lines arrive ending in CRLF, which would otherwise end up in the reason and challenges.
std::string_view TrimLineEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' ||
                        s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The curl auth bits for the schemes of one challenge header value.
unsigned long AuthBitsOf(std::string_view challenge) {
  // Only the leading scheme is matched, case-insensitively: "Digest realm=x" gives
  // CURLAUTH_DIGEST, and an unknown scheme gives 0.
  if (StartsWithNoCase(challenge, "basic")) return CURLAUTH_BASIC;
  if (StartsWithNoCase(challenge, "digest")) return CURLAUTH_DIGEST;
  if (StartsWithNoCase(challenge, "negotiate")) return CURLAUTH_NEGOTIATE;
  if (StartsWithNoCase(challenge, "ntlm")) return CURLAUTH_NTLM;
  return 0;
}

// Overwrites a secret before its memory goes back to the heap.
void Wipe(std::string& s) {
  // The writes go through volatile so the zeroing is not dropped as dead stores before clear().
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// The proxy curl takes for a plain-HTTP URL, as host[:port] only: a user
// and password written into the variable must not reach a dialog.
std::string ProxyHost() {
  // The first variable that is set and non-empty wins; with none, the prompt shows the words "the
  // proxy".
  const char* env = nullptr;
  for (const char* name : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
    env = std::getenv(name);
    if (env && *env) break;
  }
  if (!env || !*env) return "the proxy";
  std::string_view v = env;
  if (size_t scheme = v.find("://"); scheme != std::string_view::npos) {
    v.remove_prefix(scheme + 3);
  }
  v = v.substr(0, v.find('/'));
  if (size_t at = v.rfind('@'); at != std::string_view::npos) {
    v.remove_prefix(at + 1);
  }
  return std::string(v);
}

// Loopback traffic never leaves the machine, so no proxy can carry it: the
// embedded service must stay reachable whatever http_proxy says.
bool IsLoopback(std::string_view host) {
  // "127." covers the whole 127.x.x.x loopback block.
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

// The easy handle and what one exchange collects. The handle holds the
// connection: destroying it closes the connection.
struct SoapClient::Transfer {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  // curl writes its failure text here during perform, so the buffer must live as long as the
  // handle.
  char error[CURL_ERROR_SIZE] = {};
  // CURLOPT_POSTFIELDS does not copy the data, so the envelope must stay here until perform
  // returns.
  std::string request;
  std::string body;
  // Lets TransferFailure tell the size limit apart from any other write error.
  bool too_large = false;
  // Of the last response head only (an auth round or a 100 comes first).
  std::string reason;
  std::string server_challenge;
  std::string proxy_challenge;
  unsigned long server_auth = 0;
  unsigned long proxy_auth = 0;

  ~Transfer() {
    if (curl) curl_easy_cleanup(curl);
    if (headers) curl_slist_free_all(headers);
  }

  // Runs before each perform and at each status line, so after a 401 followed by 200 only the
  // 200's head and body remain.
  void StartResponse() {
    body.clear();
    too_large = false;
    reason.clear();
    server_challenge.clear();
    proxy_challenge.clear();
    server_auth = proxy_auth = 0;
  }

  // If 16 more bytes would pass kMaxXmlBytes, nothing is kept and the flag is set.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > kMaxXmlBytes) {
      t->too_large = true;
      return 0;  // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
  }

  // curl passes every head line here, the status line included; returning n lets the transfer go
  // on.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line = TrimLineEnd(std::string_view(data, n));
    if (StartsWithNoCase(line, "HTTP/")) {
      t->StartResponse();
      // "HTTP/1.1 404 Not Found": the reason follows the second space.
      size_t sp = line.find(' ');
      if (sp != std::string_view::npos) sp = line.find(' ', sp + 1);
      if (sp != std::string_view::npos) t->reason = line.substr(sp + 1);
    } else if (StartsWithNoCase(line, "WWW-Authenticate:")) {
      // 17 and 19 are the lengths of "WWW-Authenticate:" and "Proxy-Authenticate:".
      Collect(line.substr(17), &t->server_challenge, &t->server_auth);
    } else if (StartsWithNoCase(line, "Proxy-Authenticate:")) {
      Collect(line.substr(19), &t->proxy_challenge, &t->proxy_auth);
    }
    return n;
  }

  // Several challenge headers join: "Negotiate" then "Basic realm=x" give "Negotiate, Basic
  // realm=x" and NEGOTIATE|BASIC.
  static void Collect(std::string_view value, std::string* text,
                      unsigned long* bits) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!text->empty()) *text += ", ";
    *text += value;
    *bits |= AuthBitsOf(value);
  }
};

SoapClient::SoapClient(ServiceAddress address, CredentialsPrompt* prompt,
                       std::chrono::seconds stall_limit)
    : address_(std::move(address)),
      prompt_(prompt),
      stall_limit_(stall_limit) {}

SoapClient::~SoapClient() = default;

std::u16string SoapClient::CtoVoNS(const std::u16string& s_in) {
  return ReadAnswerEnvelope(Post(BuildRequestEnvelope(s_in)));
}

std::string SoapClient::ConvertBytes(std::string_view body_bytes) {
  // The Latin-1 envelope carries the bytes as they are, with no 16-bit copy.
  return ReadAnswerEnvelopeBytes(Post(BuildRequestEnvelopeLatin1(body_bytes)));
}

std::string SoapClient::Post(std::string envelope) {
  // Global init must come before curl_easy_init in OpenTransfer.
  InitCurl();
  const std::string url = address_.EndpointUrl();
  Transfer& t = OpenTransfer(url);
  t.request = std::move(envelope);
  curl_easy_setopt(t.curl, CURLOPT_POSTFIELDS, t.request.data());
  curl_easy_setopt(t.curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(t.request.size()));
  const long status = PerformWithCredentials(url);
  CheckAnswerHead(status, url);
  // A moved-from string is only valid, not surely empty, hence the clear.
  std::string body = std::move(t.body);
  t.body.clear();
  return body;
}

SoapClient::Transfer& SoapClient::OpenTransfer(const std::string& url) {
  // A later call on the same client reuses the handle and its options, and with them its open
  // connection.
  if (transfer_) return *transfer_;
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.curl = curl_easy_init();
  if (!t.curl) {
    // Dropping the half-made transfer lets a later call try curl_easy_init again.
    transfer_.reset();
    throw ServiceError(std::string("Cannot start the HTTP layer - URL: ") +
                       url + " - SOAPAction: " + kServiceAction);
  }
  // Order matters: curl writes its own User-Agent first, then these in
  // list order; the empty values suppress curl's Accept and Expect.
  const std::string action =
      std::string("SOAPAction: \"") + kServiceAction + "\"";
  for (const char* h :
       {action.c_str(), "Content-Type: text/xml", "Accept:", "Expect:"}) {
    t.headers = curl_slist_append(t.headers, h);
  }
  CURL* c = t.curl;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only plain http is allowed; a redirect is not followed, so a 3xx comes back as a status and
  // fails in CheckAnswerHead.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // A transfer moving under 1 byte a second for stall_limit_ seconds ends with a timeout, which
  // TransferFailure names as a stall.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(stall_limit_.count()));
  // Without signals, curl's timeouts work on worker threads without touching the process's signal
  // handling.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  // An empty proxy string makes curl ignore the proxy variables for this handle.
  if (IsLoopback(address_.host)) curl_easy_setopt(c, CURLOPT_PROXY, "");
  return t;
}

// Returns the error for the caller to throw, as in throw Fail(...), after closing the connection.
ServiceError SoapClient::Fail(const std::string& message) {
  // A failure of the HTTP layer or of the status closes the connection at
  // once; the transfer is dropped and a later call starts afresh.
  transfer_.reset();
  return ServiceError(message);
}

long SoapClient::PerformWithCredentials(const std::string& url) {
  Transfer& t = *transfer_;
  long status = 0;
  bool server_credentials_given = false, proxy_credentials_given = false;
  for (int round = 0;; ++round) {
    t.error[0] = '\0';
    t.StartResponse();
    CURLcode rc = curl_easy_perform(t.curl);
    if (rc != CURLE_OK) throw Fail(TransferFailure(rc, url));
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    const bool proxy = status == 407;
    // Prompts happen only in rounds 0 to 9. After ten prompts the next 401 or 407 is returned, and
    // CheckAnswerHead turns it into an error.
    if ((status != 401 && !proxy) || !prompt_ ||
        round >= kMaxCredentialRounds) {
      return status;
    }
    CredentialsRequest ask;
    ask.proxy = proxy;
    ask.where = proxy ? ProxyHost() : address_.HostPort();
    ask.challenge = proxy ? t.proxy_challenge : t.server_challenge;
    // For example: 407 prompts with refused false, then 401 with refused false, and a second 401
    // with refused true.
    ask.refused = proxy ? proxy_credentials_given : server_credentials_given;
    const unsigned long offered = proxy ? t.proxy_auth : t.server_auth;
    std::optional<Credentials> given = prompt_->Ask(ask);
    if (!given) {
      transfer_.reset();
      throw SilentStop();
    }
    (proxy ? proxy_credentials_given : server_credentials_given) = true;
    // With no recognised scheme offered, curl may pick any scheme it supports.
    const unsigned long auth = offered ? offered : CURLAUTH_ANY;
    curl_easy_setopt(t.curl, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH,
                     auth);
    curl_easy_setopt(t.curl, proxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME,
                     given->user.c_str());
    curl_easy_setopt(t.curl, proxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD,
                     given->password.c_str());
    // curl copies string options, so wiping the returned copies leaves the handle's credentials
    // usable.
    Wipe(given->user);
    Wipe(given->password);
  }
}

std::string SoapClient::TransferFailure(int code, const std::string& url) {
  const auto rc = static_cast<CURLcode>(code);
  Transfer& t = *transfer_;
  // Checked first because curl reports the refused write only as a write error.
  if (t.too_large) {
    return "The SOAP response is too large: more than the limit of " +
           std::to_string(kMaxXmlBytes) + " bytes (64 MiB)";
  }
  // curl's own detailed text is preferred over the generic text for the code.
  std::string text = t.error[0] ? t.error : curl_easy_strerror(rc);
  curl_off_t connected = 0;
  curl_easy_getinfo(t.curl, CURLINFO_CONNECT_TIME_T, &connected);
  // Past the connect, a timeout can only be the stall limit.
  if (rc == CURLE_OPERATION_TIMEDOUT && connected > 0) {
    text = "The conversion server " + address_.HostPort() +
           " stopped sending: less than 1 byte a second for " +
           std::to_string(stall_limit_.count()) + " s";
  }
  return text + " - URL: " + url + " - SOAPAction: " + kServiceAction;
}

void SoapClient::CheckAnswerHead(long status, const std::string& url) {
  Transfer& t = *transfer_;
  // Statuses below 300, and 500, pass on to the envelope reader, since SOAP faults come back with
  // 500.
  if (status >= 300 && status != 500) {
    std::string reason = t.reason.empty() ? "HTTP error" : t.reason;
    throw Fail(reason + " (" + std::to_string(status) + ") - URL: " + url);
  }
  char* content_type = nullptr;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_TYPE, &content_type);
  // Only these two exact types are refused, and a missing type passes. This throw does not go
  // through Fail, so the transfer is kept.
  if (content_type && (EqualsNoCase(content_type, "text/plain") ||
                       EqualsNoCase(content_type, "text/html"))) {
    throw ServiceError(std::string("The conversion server answered with "
                                   "Content-Type ") +
                       content_type +
                       " where text/xml was expected - URL: " + url);
  }
}

ServiceClientFactory SoapClientFactory(
    ServiceAddress address, std::shared_ptr<CredentialsPrompt> prompt) {
  // Each call makes a new client, and so a new connection, for the same address and prompt.
  return [address = std::move(address), prompt = std::move(prompt)]() {
    // The client borrows the prompt; the deleter keeps it alive for as long
    // as the client lives, even when the factory is gone first.
    auto* client = new SoapClient(address, prompt.get());
    // The deleter's captured copy of prompt keeps the prompt alive for as long as the client.
    return std::shared_ptr<ServiceClient>(
        client, [keep = prompt](ServiceClient* p) { delete p; });
  };
}

bool ServiceNamedByEnvironment() {
  const char* named = std::getenv("VONS_SERVICE");
  return named != nullptr && *named != '\0';
}

ServiceAddress CurrentServiceAddress(
    const std::optional<ServiceAddress>& embedded) {
  // A non-empty VONS_SERVICE takes priority over the embedded service.
  if (ServiceNamedByEnvironment()) {
    return ParseServiceAddress(std::getenv("VONS_SERVICE"));
  }
  if (!embedded) {
    throw ServiceError(
        "No conversion server: VONS_SERVICE is not set and the embedded "
        "service is not running");
  }
  return *embedded;
}

ServiceClientFactory CurrentSoapClientFactory(
    const std::optional<ServiceAddress>& embedded,
    std::shared_ptr<CredentialsPrompt> prompt) {
  // The address is resolved once, when the factory is made, not for each client.
  return SoapClientFactory(CurrentServiceAddress(embedded), std::move(prompt));
}

}  // namespace qvb
