// The SOAP client of the conversion service: one CtoVoNS call per client,
// over one HTTP/1.1 connection of its own that lives as long as the client.
#ifndef QVB_CLIENT_SOAP_CLIENT_H_
#define QVB_CLIENT_SOAP_CLIENT_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/service_client.h"
#include "platform/errors.h"
#include "protocol/service_address.h"

namespace qvb {

// The fixed user-agent string of every request.
inline constexpr char kUserAgent[] = "Quorvimble-SOAP-Client/1.0";
// How long a call may go on with less than 1 byte a second moving.
inline constexpr std::chrono::seconds kStallLimit{60};

// Where credentials are wanted: the conversion server (401) or a proxy
// between it and us (407).
struct CredentialsRequest {
  bool proxy = false;
  // "host:port" of the server, or the proxy as configured.
  std::string where;
  // The authentication schemes offered, e.g. "Basic realm=\"x\"", one per
  // challenge, for the prompt to show.
  std::string challenge;
  // True when the credentials given for the previous answer were refused.
  bool refused = false;
};

struct Credentials {
  std::string user;
  std::string password;
};

// Asks the user for credentials when the server or a proxy demands them.
// Front ends with a user (the window) provide one; the command line has
// none, so there a 401 or 407 fails with the status message.
class CredentialsPrompt {
 public:
  virtual ~CredentialsPrompt() = default;
  // Returns the credentials to send the same request again with, or
  // nullopt when the user cancels (the call then ends in SilentStop).
  virtual std::optional<Credentials> Ask(const CredentialsRequest& request) = 0;
};

// One client of the service at `address`. Not copyable; used by one thread.
// The connection is opened by the call and closed when the client is
// destroyed, or at once when the call fails in HTTP or on the status.
class SoapClient : public ServiceClient {
 public:
  // `prompt` may be null; it must outlive the client. A call ends when
  // less than 1 byte a second has moved for `stall_limit`: a hung server,
  // or a half-open connection behind a balancer, would otherwise keep it
  // waiting for ever.
  SoapClient(ServiceAddress address, CredentialsPrompt* prompt,
             std::chrono::seconds stall_limit = kStallLimit);
  ~SoapClient() override;
  SoapClient(const SoapClient&) = delete;
  SoapClient& operator=(const SoapClient&) = delete;

  // POSTs the request envelope of `s_in` and returns the answer's value.
  // Throws ServiceError with the message that fits the failure:
  //   HTTP layer: "<library text> - URL: <endpoint> - SOAPAction: <action>"
  //   a stall: "The conversion server HOST:PORT stopped sending: less than
  //     1 byte a second for 60 s - URL: <endpoint> - SOAPAction: <action>"
  //   status >= 300 but not 500: "<reason> (<code>) - URL: <endpoint>"
  //   Content-Type text/plain or text/html: names it, text/xml expected
  //   answer too large, malformed or not the expected SOAP: as
  //   ReadAnswerEnvelope says.
  // Throws SilentStop when the credentials prompt is cancelled.
  std::u16string CtoVoNS(const std::u16string& s_in) override;

  // As CtoVoNS, on the bytes of a body and of its diagram (one character
  // per byte), which travel without being widened or narrowed on the way.
  std::string ConvertBytes(std::string_view body_bytes) override;

 private:
  struct Transfer;
  // One exchange: POSTs `envelope` (credentials asked for as the server or
  // a proxy wants them) and returns the answer's body once its status and
  // content type passed.
  std::string Post(std::string envelope);
  Transfer& OpenTransfer(const std::string& url);
  long PerformWithCredentials(const std::string& url);
  std::string TransferFailure(int curl_code, const std::string& url);
  void CheckAnswerHead(long status, const std::string& url);
  ServiceError Fail(const std::string& message);

  ServiceAddress address_;
  CredentialsPrompt* prompt_;
  std::chrono::seconds stall_limit_;
  std::unique_ptr<Transfer> transfer_;
};

// A factory of SoapClients bound to `address`; `prompt` (may be null) is
// shared by every client it makes.
ServiceClientFactory SoapClientFactory(
    ServiceAddress address,
    std::shared_ptr<CredentialsPrompt> prompt = nullptr);

// Whether VONS_SERVICE is set and not empty: the run talks to the server
// it names, and needs no service of its own.
bool ServiceNamedByEnvironment();

// The server a run talks to: VONS_SERVICE when set and not empty, else
// `embedded`, the address of a service the caller started in its own
// process. Throws UsageError when VONS_SERVICE is malformed, ServiceError
// when it is unset and `embedded` is empty.
ServiceAddress CurrentServiceAddress(
    const std::optional<ServiceAddress>& embedded);

// A factory bound to CurrentServiceAddress(embedded) as it is now, so that
// a bad VONS_SERVICE or a missing embedded service fails before a run
// starts. Throws what CurrentServiceAddress throws.
ServiceClientFactory CurrentSoapClientFactory(
    const std::optional<ServiceAddress>& embedded,
    std::shared_ptr<CredentialsPrompt> prompt = nullptr);

}  // namespace qvb

#endif  // QVB_CLIENT_SOAP_CLIENT_H_
