/*
 * Formats one RequestRecord as a log line: time, peer, method and path, then status, byte counts
 * and elapsed milliseconds. An empty peer, method or path is written as "-".
 */
#include "server/request_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace qvb {
namespace {

constexpr size_t kMaxLoggedPathBytes = 200;

// Copies at most limit bytes and writes each space, control byte, byte from 0x7F up and backslash
// as \xHH. The backslash is escaped too, so a literal \x in a path cannot pass for an escape. A
// text that was cut ends in "...".
void AppendSafe(std::string_view text, size_t limit, std::string& out) {
  size_t n = text.size() < limit ? text.size() : limit;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (n < text.size()) out += "...";
}

void AppendTime(std::chrono::system_clock::time_point time, std::string& out) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                          time.time_since_epoch())
                          .count();
  // Milliseconds since the epoch are split into whole seconds for gmtime_r and a remainder: 1500
  // gives second 1 and ".500".
  const time_t seconds = static_cast<time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                utc.tm_min, utc.tm_sec, static_cast<int>(millis % 1000));
  out += text;
}

}  // namespace

std::string FormatRequestRecord(const RequestRecord& record) {
  std::string line;
  line.reserve(128 + record.path.size());
  AppendTime(record.time, line);
  line.push_back(' ');
  line += record.remote.empty() ? "-" : record.remote;
  line.push_back(' ');
  if (record.method.empty()) {
    line.push_back('-');
  } else {
    AppendSafe(record.method, 16, line);
  }
  line.push_back(' ');
  if (record.path.empty()) {
    line.push_back('-');
  } else {
    AppendSafe(record.path, kMaxLoggedPathBytes, line);
  }
  char tail[96];
  // elapsed is in microseconds, so 840 prints as "0.84ms".
  std::snprintf(tail, sizeof tail, " %d in=%zu out=%zu %.2fms", record.status,
                record.request_bytes, record.response_bytes,
                static_cast<double>(record.elapsed.count()) / 1000.0);
  line += tail;
  return line;
}

}  // namespace qvb
