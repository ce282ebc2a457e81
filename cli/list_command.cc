/*
 * Implements `vons list` as text and as JSON. Both read each path whole, turn UTF-16 into UTF-8,
 * and count a file that cannot be read before going on to the next. The text form walks the source
 * with WalkSource and a Lister that collects one file's lines, writing them only after the walk
 * ends. The JSON form uses ListFunctionPlaces and writes a single array at the very end.
 */
#include "cli/list_command.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "encoding/utf16_source.h"
#include "pipeline/function_places.h"
#include "pipeline/source_walk.h"
#include "platform/errors.h"
#include "platform/text_reader.h"

namespace qvb {
namespace {

// The declaration with each run of blanks and line ends as one space.
std::string OneLine(std::string_view text) {
  // Leading and trailing blanks vanish and inner runs shrink to one space: "int\n  f (void)\n"
  // becomes "int f (void)".
  std::string line;
  bool blank = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
                       c == '\v' || c == '\f';
    if (space) {
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

class Lister : public FunctionVisitor {
 public:
  explicit Lister(const std::string& file) : file_(file) {}
  void OnFunction(const FoundFunction& function) override {
    lines_ += file_ + ":" + std::to_string(function.header_line) + ": " +
              (function.name.empty() ? OneLine(function.declaration)
                                     : std::string(function.name)) +
              "\n";
    for (const AlternativeHeader& other : function.alternatives) {
      // Headers that differ only in their parameters name the body once.
      if (other.name == function.name) continue;
      lines_ += file_ + ":" + std::to_string(other.line) + ": " +
                std::string(other.name) + "\n";
    }
  }
  const std::string& lines() const { return lines_; }

 private:
  // A reference to the caller's path, so a Lister must not outlive it; here it lives for one loop
  // pass.
  const std::string& file_;
  std::string lines_;
};

}  // namespace

int RunListCommand(const std::vector<std::string>& paths, ByteSink& out,
                   std::ostream& err) {
  int failed = 0;
  for (const std::string& path : paths) {
    Lister lister(path);
    try {
      TextReader reader(OpenFileSource(path));
      std::string source = reader.ReadRest();
      reader.Close();
      if (HasUtf16Mark(source)) source = Utf16SourceToUtf8(source);
      // Only IoError is caught; any other exception ends the whole command.
      WalkSource(source, {}, lister);
    } catch (const IoError& e) {
      err << "vons: " << e.what() << "\n";
      ++failed;
      continue;
    }
    // Written only after a full walk, so a file that fails part way adds no lines.
    out.Write(lister.lines().data(), lister.lines().size());
  }
  return failed;
}

int RunListJsonCommand(const std::vector<std::string>& paths, ByteSink& out,
                       std::ostream& err) {
  using Json = nlohmann::ordered_json;
  auto position = [](const SourcePosition& p) {
    return Json{{"line", p.line}, {"column", p.column}};
  };
  // With no paths, or only failing ones, the output is still "[]" and a line end.
  Json all = Json::array();
  int failed = 0;
  for (const std::string& path : paths) {
    std::string source;
    try {
      TextReader reader(OpenFileSource(path));
      source = reader.ReadRest();
      reader.Close();
    } catch (const IoError& e) {
      err << "vons: " << e.what() << "\n";
      ++failed;
      continue;
    }
    if (HasUtf16Mark(source)) source = Utf16SourceToUtf8(source);
    for (const FunctionPlace& p : ListFunctionPlaces(source)) {
      all.push_back(Json{{"file", path},
                         {"name", p.name},
                         {"line", p.declaration.line},
                         {"column", p.declaration.column},
                         {"body", position(p.body)},
                         {"end", position(p.end)},
                         {"closed", p.closed}});
    }
  }
  // A -1 indent gives one compact line; the replace handler puts replacement characters for bytes
  // that are not valid UTF-8 instead of throwing.
  const std::string text =
      all.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  out.Write(text.data(), text.size());
  return failed;
}

}  // namespace qvb
