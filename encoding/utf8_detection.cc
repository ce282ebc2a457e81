#include "encoding/utf8_detection.h"

#include <cstdint>
#include <memory>

#include "platform/byte_stream.h"

namespace qvb {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
  const size_t n = bytes.size();
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (n >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return true;
  if (n >= 2 &&
      ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
    return false;
  }
  int64_t count = 0;
  size_t i = 0;
  // n - 1 would wrap for an empty file; i + 1 < n says the same safely.
  while (i + 1 < n) {
    unsigned char b = at(i);
    if (b <= 0x7F) {
      i += 1;
    } else if (b <= 0xBF) {
      return false;
    } else if (b <= 0xDF) {
      if (!IsContinuation(at(i + 1))) return false;
      ++count;
      i += 2;
    } else if (b <= 0xEF) {
      if (!(i + 2 <= n - 1 && IsContinuation(at(i + 1)) &&
            IsContinuation(at(i + 2)))) {
        return false;
      }
      ++count;
      i += 3;
    } else if (b <= 0xF4) {
      // Characters beyond the first plane (emoji): without them a file
      // with one emoji in a comment would stay unconverted in GbMode.
      if (!(i + 3 <= n - 1 && IsContinuation(at(i + 1)) &&
            IsContinuation(at(i + 2)) && IsContinuation(at(i + 3)))) {
        return false;
      }
      ++count;
      i += 4;
    } else {
      return false;
    }
  }
  return count > 0;
}

bool IsUtf8File(const std::string& path, std::string* source_bytes) {
  source_bytes->clear();
  std::unique_ptr<ByteSource> source = OpenFileSource(path);
  std::string bytes;
  char buf[1 << 16];
  try {
    for (size_t got; (got = source->Read(buf, sizeof buf)) > 0;) {
      bytes.append(buf, got);
    }
    source->Close();
  } catch (...) {
    try {
      source->Close();
    } catch (...) {
    }
    throw;
  }
  *source_bytes = std::move(bytes);
  return LooksLikeUtf8(*source_bytes);
}

}  // namespace qvb
