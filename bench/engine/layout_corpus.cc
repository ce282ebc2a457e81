/*
 * Generates random function bodies, built up as text in out_ and widened at the end. Body clears
 * the buffer and calls Statement a few times. Statement appends compound statements through Block,
 * which recurses into Statement one level deeper, while Name, Call and Simple return pieces for
 * their callers to append. Every draw goes through Pick on the one seeded generator, so the seed
 * fixes the sequence of bodies.
 */
#include "layout_corpus.h"

namespace qvb {

std::string LayoutCorpus::Name() {
  static const char* kShort[] = {"i", "n", "len", "p", "ctx", "rc", "buf"};
  static const char* kLong[] = {"connection_timeout_ms",
                                "max_total_connections",
                                "CURLE_PEER_FAILED_VERIFICATION",
                                "SQLITE_INDEX_CONSTRAINT_EQ",
                                "replicationCacheMasterUsingMyself",
                                "ngx_http_upstream_process_header",
                                "data->set.tcp_keepidle",
                                "conn->proto.sshc.actualcode"};
  // Three names in four come from the short list.
  return Pick(4) ? kShort[Pick(7)] : kLong[Pick(8)];
}

std::string LayoutCorpus::Call() {
  static const char* kFunctions[] = {"curlx_sltosi", "Curl_dyn_addn",
                                     "sqlite3VdbeAddOp3", "check_state"};
  std::string args;
  int n = 1 + Pick(4);
  // The first argument has no separator; later ones get ", " or "," with equal odds.
  for (int i = 0; i < n; ++i) {
    // Half the calls are written without blanks, as compact code is.
    args += (i ? (Pick(2) ? ", " : ",") : "") + Name();
  }
  return std::string(kFunctions[Pick(4)]) + "(" + args + ")";
}

std::string LayoutCorpus::Simple() {
  switch (Pick(6)) {
    case 0:
      return Name() + " = " + Call() + "; ";
    case 1:
      return Name() + "=" + Call() + "; ";
    case 2:
      return "return " + Name() + "; ";
    case 3:
      return "infof(data, \"" +
             std::string(Pick(2) ? "\xE8\xBF\x9E\xE6\x8E\xA5\xE5\xB7\xB2"
                                   "\xE5\x85\xB3\xE9\x97\xAD\xEF\xBC\x8C"
                                   "\xE9\x87\x8D\xE8\xAF\x95 %d"
                                 : "connection closed, retrying %d") +
             "\", " + Name() + "); ";
    case 4:
      return Name() + "++; ";
    default:
      return Call() + "; ";
  }
}

void LayoutCorpus::Block(int depth) {
  out_ += "{ ";
  int n = 1 + Pick(3);
  for (int i = 0; i < n; ++i) Statement(depth + 1);
  out_ += "} ";
}

void LayoutCorpus::Statement(int depth) {
  // Compound statements grow rarer with depth, and stop at five levels.
  int kind = Pick(16) < 5 - depth ? Pick(6) : 9;
  // A compound kind has chance (5 - depth)/16: 5/16 at depth 0, 1/16 at depth 4, and none from
  // depth 5 on. Kinds 0 and 1 both make an if.
  switch (kind) {
    case 0:
    case 1:
      out_ += "if (" + Name() + " > " + Name() + ") ";
      Block(depth);
      if (Pick(2)) {
        out_ += "else ";
        Block(depth);
      }
      break;
    case 2:
      out_ += "for (i = 0; i < " + Name() + "; i++) ";
      Block(depth);
      break;
    case 3:
      out_ += "switch (" + Name() + ") { ";
      for (int c = 0; c < 3; ++c) {
        out_ += "case " + Name() + ": " + Simple() + "break; ";
      }
      out_ += "} ";
      break;
    case 4: {  // an else-if chain broken by directive lines
      int n = 2 + Pick(3);
      for (int i = 0; i < n; ++i) {
        out_ += "if (" + Call() + ") ";
        Block(depth);
        // Each link ends in else plus directives before the next if, and the Block after the loop
        // is the final else.
        out_ += "else\n#endif\n#ifdef HAVE_" + std::to_string(i) + "\n";
      }
      Block(depth);
      break;
    }
    case 5:
      out_ += "#if defined(USE_A)\n";
      // Both branches go one level deeper, so they draw compound statements less often.
      Statement(depth + 1);
      out_ += "#else\n";
      Statement(depth + 1);
      out_ += "#endif\n";
      break;
    default:
      out_ += Simple();
      break;
  }
}

std::u16string LayoutCorpus::Body() {
  out_.clear();
  int n = 2 + Pick(8);
  for (int i = 0; i < n; ++i) Statement(0);
  out_ += "}";
  std::u16string body;
  // Going through unsigned char turns bytes 128-255 into units 128-255 instead of negative char
  // values.
  for (unsigned char c : out_) body += static_cast<char16_t>(c);
  return body;
}

}  // namespace qvb
