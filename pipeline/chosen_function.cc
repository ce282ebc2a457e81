/*
 * Lists the functions one walk of a source chooses and describes each of them for indexes, titles
 * and picture file names. ListChosenFunctions runs WalkSource with a ChosenLister. The lister
 * keeps only the functions on the chosen line and turns each one into a ChosenFunction through
 * DescribeFunction, which builds the one-line heading, the column and the file stem. PictureStems
 * then makes the stems of one source's closed functions differ, in two passes of Disambiguate:
 * first by line, then by column.
 */
#include "pipeline/chosen_function.h"

#include <algorithm>
#include <map>

#include "picture/figure.h"

namespace qvb {
namespace {

// SafeFunctionFileName stops adding bytes once this many are written, so a stem never exceeds it.
constexpr size_t kMaxNameBytes = 200;

class ChosenLister : public FunctionVisitor {
 public:
  ChosenLister(std::string_view source, int only_line)
      : source_(source), only_line_(only_line) {}
  void OnFunction(const FoundFunction& f) override {
    if (IsChosenLine(f, only_line_)) {
      chosen.push_back(DescribeFunction(f, source_));
    }
  }
  std::vector<ChosenFunction> chosen;

 private:
  std::string_view source_;
  int only_line_;
};

// Adds `suffix(f)` to the stems that more than one closed function has.
template <typename Suffix>
void Disambiguate(const std::vector<ChosenFunction>& functions,
                  std::vector<std::string>& stems, Suffix suffix) {
  std::map<std::string, int> uses;
  for (size_t i = 0; i < functions.size(); ++i) {
    // Only closed functions are counted, so the empty stems of open functions never count as
    // alike.
    if (functions[i].closed) ++uses[stems[i]];
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    if (functions[i].closed && uses[stems[i]] > 1) {
      stems[i] += "." + std::to_string(suffix(functions[i]));
    }
  }
}

}  // namespace

// A declaration may span lines and hold runs of blanks, which a title
// cannot show.
std::string DeclarationHeading(std::string_view declaration) {
  std::string line;
  line.reserve(declaration.size());
  // Each run of blanks becomes one space, and no space is put at the start: `int\n  f(a)` gives
  // `int f(a)`.
  for (char c : declaration) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                       c == '\v' || c == '\f';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  // A run of blanks at the end has left one space, which is dropped here.
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return PrintableUtf8(line);
}

ChosenFunction DescribeFunction(const FoundFunction& f,
                                std::string_view source) {
  ChosenFunction chosen;
  chosen.declaration = DeclarationHeading(f.declaration);
  // A name the declarator hides (`(*f)(int)`) is empty, so the heading stands in for it.
  chosen.name = f.name.empty() ? chosen.declaration : PrintableUtf8(f.name);
  chosen.line = f.header_line;
  // Clamps the offset to the source, then walks back to the byte after the last LF or CR. A
  // declaration 4 bytes past an LF therefore gets column 5.
  size_t line_start = std::min(f.declaration_begin, source.size());
  while (line_start > 0 && source[line_start - 1] != '\n' &&
         source[line_start - 1] != '\r') {
    --line_start;
  }
  chosen.column = static_cast<int>(f.declaration_begin - line_start) + 1;
  chosen.closed = f.closed;
  // Built from the raw name rather than its printable form, so an empty name gives the stem
  // `function`.
  chosen.file_stem = SafeFunctionFileName(f.name);
  return chosen;
}

bool IsChosenLine(const FoundFunction& function, int only_line) {
  return only_line == 0 || function.header_line == only_line;
}

std::string SafeFunctionFileName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < kMaxNameBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // `A::f` gives `A.f`, while a lone `:` falls to the last branch and becomes `_`.
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '~' ||
               c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '_';
    }
  }
  if (out.empty()) return "function";
  // Makes sure no stem starts with `.`: `::f` first gives `.f`, which becomes `_f`.
  if (out[0] == '.') out[0] = '_';
  return out;
}

std::vector<ChosenFunction> ListChosenFunctions(
    std::string_view source, const std::vector<std::string>& only_functions,
    int only_line) {
  ChosenLister lister(source, only_line);
  WalkSource(source, only_functions, lister);
  return std::move(lister.chosen);
}

std::vector<std::string> PictureStems(
    const std::vector<ChosenFunction>& functions) {
  std::vector<std::string> stems(functions.size());
  for (size_t i = 0; i < functions.size(); ++i) {
    // An open function keeps an empty stem, which holds its place so that stems and functions stay
    // index for index.
    if (functions[i].closed) stems[i] = functions[i].file_stem;
  }
  Disambiguate(functions, stems,
               [](const ChosenFunction& f) { return f.line; });
  Disambiguate(functions, stems,
               [](const ChosenFunction& f) { return f.column; });
  return stems;
}

}  // namespace qvb
