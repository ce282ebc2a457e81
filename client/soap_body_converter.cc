/*
 * Sends each body through a fresh service client and drops it afterwards.
 */
#include "client/soap_body_converter.h"

namespace qvb {

// Both paths Reset, so the connection closes before Convert returns or throws.
std::string SoapBodyConverter::Convert(std::string_view body_text) {
  std::string diagram;
  try {
    ConvertBody(body_text, factory_, &call_, &diagram);
  } catch (...) {
    call_.Reset();
    throw;
  }
  call_.Reset();
  return diagram;
}

}  // namespace qvb
