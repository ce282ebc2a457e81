// One source file converted into one diagram file: the steps that
// `vons convert` takes for a single file and for each file of a tree.
#ifndef QVB_CLI_FILE_CONVERSION_H_
#define QVB_CLI_FILE_CONVERSION_H_

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/body_converter.h"
#include "pipeline/run_observer.h"
#include "pipeline/text_mode.h"

namespace qvb {

struct FileJob {
  // What to read: a regular file, or a private copy (SourceToRead).
  std::string source;
  // Where the bytes of x.ns.txt go, and how messages name that file
  // (empty: by its path).
  std::string diagram_path;
  std::string diagram_name;
  TextMode mode = TextMode::Utf8Mode;
  // A private folder for the GB re-encoding, with its trailing '/'.
  std::string temp_dir;
  // As RunState::only_functions and chosen_diagrams_only.
  std::vector<std::string> only_functions;
  int only_line = 0;
  bool chosen_diagrams_only = false;
  std::shared_ptr<const MacroTable> active_only;
};

// Encoding detection, the re-encoding of a UTF-8 source in GbMode, and the
// run (ConvertSource), one call of `converter` per body. Throws IoError and
// what `converter` throws.
void ConvertFile(const FileJob& job, BodyConverter& converter,
                 RunObserver* observer);

// The path to read `path` from. The source is read twice (encoding
// detection, then the run), so what cannot be read twice is first read once
// into `temp_dir`: a pipe such as `<(cat x.c)` or a socket. Anything else is
// read where it is (opening it reports what is wrong). Throws IoError for a
// device, which is no source file (/dev/zero would never end), or when the
// copy fails.
std::string SourceToRead(const std::string& path, const std::string& temp_dir);

// Copies standard input into `dir` (with its trailing '/') as "stdin.c",
// so that it takes the same road as a file; returns the copy's path.
// Throws IoError.
std::string SaveStandardInput(std::istream& in, const std::string& dir);

// True when `a` and `b` name the same existing file, by any name or link.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace qvb

#endif  // QVB_CLI_FILE_CONVERSION_H_
