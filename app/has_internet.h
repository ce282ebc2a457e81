// The connectivity probe the window makes before each of its conversion
// commands: can a connection be made to the conversion server, or else to
// a public web site? (vons makes none; its first request says whether the
// server answers.)
#ifndef QVB_APP_HAS_INTERNET_H_
#define QVB_APP_HAS_INTERNET_H_

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvb {

// The well-known public site tried when the conversion server's own root
// cannot be reached.
inline constexpr char kPublicProbeUrl[] = "http://www.example.com/ ";

inline constexpr std::chrono::milliseconds kProbeTimeLimit{3000};

struct ProbeTarget {
  std::string host;
  int port = 80;
};

// Parses "http://HOST[:PORT][/...]" (a trailing blank is allowed, and an
// IPv6 host goes in brackets). Returns nullopt when the URL is not plain
// http or its host or port is malformed.
std::optional<ProbeTarget> ParseProbeUrl(std::string_view url);

// "http://host:port/ ", the root page of a server, in probe URL form.
std::string ProbeUrlFor(const std::string& host, int port);

// Tries a TCP connection to the URL's host and port, giving up after
// `limit`; returns true when one was made (and closes it at once). A
// malformed URL or an unknown host gives false. Never throws.
bool CanConnect(std::string_view url,
                std::chrono::milliseconds limit = kProbeTimeLimit);

// Tries one probe URL; true when the host answered.
using ProbeConnector = std::function<bool(const std::string& url)>;

// Tries `urls` in order with `connect` and stops at the first success.
// Returns false when none succeeds (or `urls` is empty).
bool HasInternet(const std::vector<std::string>& urls,
                 const ProbeConnector& connect);

}  // namespace qvb

#endif  // QVB_APP_HAS_INTERNET_H_
