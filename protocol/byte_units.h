// The service carries a body's bytes as 16-bit units, one unit per byte,
// whatever character set the bytes are in; these are the two directions.
#ifndef QVB_PROTOCOL_BYTE_UNITS_H_
#define QVB_PROTOCOL_BYTE_UNITS_H_

#include <string>
#include <string_view>

namespace qvb {

// Unit i is byte i zero-extended; as many units as bytes.
std::u16string Widen(std::string_view bytes);

// Byte i is the low 8 bits of unit i; as many bytes as units.
std::string Narrow(std::u16string_view units);

}  // namespace qvb

#endif  // QVB_PROTOCOL_BYTE_UNITS_H_
