// The fixed values of the conversion service's SOAP binding, the same for
// its client and its server.
#ifndef QVB_PROTOCOL_SERVICE_BINDING_H_
#define QVB_PROTOCOL_SERVICE_BINDING_H_

namespace qvb {

// The request path of the service endpoint. The host comes from
// VONS_SERVICE or the embedded service; the path never changes.
inline constexpr char kServicePath[] =
    "/Qvb11Mi/pwsQvb10VelMi.dll/soap/IQuorvimble";
inline constexpr char kServiceNamespace[] = "urn:QuorvimbleIntf-IQuorvimble";
inline constexpr char kServiceAction[] =
    "urn:QuorvimbleIntf-IQuorvimble#CtoVoNS";
inline constexpr char kOperationName[] = "CtoVoNS";
inline constexpr char kParameterName[] = "s_in";

}  // namespace qvb

#endif  // QVB_PROTOCOL_SERVICE_BINDING_H_
