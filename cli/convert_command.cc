#include "cli/convert_command.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

#include "cli/replacing_file.h"
#include "encoding/ansi_copy.h"
#include "encoding/utf8_detection.h"
#include "pipeline/conversion_run.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "server/embedded_service.h"
#include "service/soap_client.h"

namespace qvb {
namespace {

// A folder of our own for intermediate files, removed with everything in
// it when the command ends, however it ends.
class PrivateTempDir {
 public:
  PrivateTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(base && *base ? base : "/tmp") + "/vons-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
      throw IoError("cannot create a temporary folder in",
                    tmpl.substr(0, tmpl.rfind('/')), errno);
    }
    path_ = tmpl + "/";
  }
  ~PrivateTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool ServiceNamedByEnvironment() {
  const char* named = std::getenv("VONS_SERVICE");
  return named != nullptr && *named != '\0';
}

// Standard input becomes a file, so that it takes the same road as one.
std::string SaveStandardInput(std::istream& in, const std::string& dir) {
  const std::string path = dir + "stdin.c";
  TextWriter copy(CreateFileSink(path));
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    copy.Write(std::string_view(buf, static_cast<size_t>(in.gcount())));
  }
  if (in.bad()) throw IoError("cannot read standard input");
  copy.Close();
  return path;
}

// The source is read twice (encoding detection, then the conversion), so
// what cannot be read twice is read once into a private copy: a pipe such
// as `<(cat x.c)` or a socket. A device is no source file: /dev/zero would
// never end.
std::string SourceToRead(const std::string& path, const std::string& dir) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) ||
      S_ISDIR(st.st_mode)) {
    return path;  // opening it reports what is wrong, if anything
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    throw IoError("cannot convert " + path + ": it is a device, not a file");
  }
  const std::string copy_path = dir + "source.c";
  std::unique_ptr<ByteSource> source = OpenFileSource(path);
  TextWriter copy(CreateFileSink(copy_path));
  char buf[1 << 16];
  for (size_t got; (got = source->Read(buf, sizeof buf)) > 0;) {
    copy.Write(std::string_view(buf, got));
  }
  copy.Close();
  source->Close();
  return copy_path;
}

// True when `a` and `b` name the same file, by any name or link.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CopyToSink(const std::string& path, bool skip_mark, ByteSink& out) {
  TextReader in(OpenFileSource(path));
  if (skip_mark) {
    std::string_view head = in.Peek();
    if (head.substr(0, 3) == "\xEF\xBB\xBF") in.Skip(3);
  }
  for (std::string_view chunk; !(chunk = in.Peek()).empty();) {
    out.Write(chunk.data(), chunk.size());
    in.Skip(chunk.size());
  }
}

}  // namespace

void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       ByteSink& out, ConvertObserver* observer) {
  const bool to_file = !options.output.empty() && options.output != "-";
  if (to_file && options.input != "-" &&
      SameFile(options.input, options.output)) {
    throw UsageError("the output " + options.output +
                     " is the input file; choose another name");
  }
  PrivateTempDir temp;
  RunState state;
  state.text_mode = options.mode.value_or(SystemTextMode());
  state.program_dir = temp.path();
  state.observer = observer;

  state.source_path = options.input == "-"
                          ? SaveStandardInput(in, temp.path())
                          : SourceToRead(options.input, temp.path());
  std::string source_bytes;
  if (IsUtf8File(state.source_path, &source_bytes) &&
      state.text_mode == TextMode::GbMode) {
    MakeAnsiCopy(source_bytes, temp.path(), &state.source_path);
  }
  source_bytes = std::string();

  std::unique_ptr<EmbeddedService> embedded;
  if (!ServiceNamedByEnvironment())
    embedded = std::make_unique<EmbeddedService>();
  state.new_service_client = CurrentSoapClientFactory();

  OpenSourceFile(state);
  if (to_file) {
    ReplacingFile target(options.output);
    state.diagram_path = target.path();
    ConvertSource(state);
    target.Commit();
    return;
  }
  const bool has_mark = state.text_mode == TextMode::Utf8Mode;
  try {
    ConvertSource(state);
  } catch (...) {
    // What was converted before the failure still reaches the user; a
    // failure of that copy must not hide the first one.
    try {
      if (observer) observer->OnOutputStarts();
      CopyToSink(DiagramPath(state), has_mark, out);
    } catch (...) {
    }
    throw;
  }
  if (observer) observer->OnOutputStarts();
  CopyToSink(DiagramPath(state), has_mark, out);
}

}  // namespace qvb
