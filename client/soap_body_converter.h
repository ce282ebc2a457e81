// The conversion service as a BodyConverter: each body goes to the service
// over SOAP, with a client of its own.
#ifndef QVB_CLIENT_SOAP_BODY_CONVERTER_H_
#define QVB_CLIENT_SOAP_BODY_CONVERTER_H_

#include <string>
#include <string_view>
#include <utility>

#include "client/convert_body.h"
#include "client/service_client.h"
#include "pipeline/body_converter.h"

namespace qvb {

class SoapBodyConverter : public BodyConverter {
 public:
  // `factory` is called once per body (a new client, a new connection).
  explicit SoapBodyConverter(ServiceClientFactory factory)
      : factory_(std::move(factory)) {}

  // ConvertBody with a new client from the factory; the client, and with
  // it its connection, is released before Convert returns or throws.
  // Throws what the factory and the client throw: ServiceError, also for a
  // server that cannot be reached, and SilentStop when the user cancels a
  // credentials prompt; UsageError from a factory that reads a malformed
  // VONS_SERVICE.
  std::string Convert(std::string_view body_text) override;

 private:
  ServiceClientFactory factory_;
  ServiceCallState call_;
};

}  // namespace qvb

#endif  // QVB_CLIENT_SOAP_BODY_CONVERTER_H_
