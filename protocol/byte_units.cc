/*
 * Converts between bytes and 16-bit units one for one, without decoding any character set, so
 * Narrow(Widen(b)) gives back b for any bytes b.
 */
#include "protocol/byte_units.h"

namespace qvb {

std::u16string Widen(std::string_view bytes) {
  std::u16string units(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    units[i] = static_cast<unsigned char>(bytes[i]);
  }
  return units;
}

std::string Narrow(std::u16string_view units) {
  std::string bytes(units.size(), '\0');
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[i] = static_cast<char>(units[i] & 0xFF);
  }
  return bytes;
}

}  // namespace qvb
