#include "cli/convert_command.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>

#include "encoding/ansi_copy.h"
#include "encoding/utf8_detection.h"
#include "pipeline/conversion_run.h"
#include "platform/errors.h"
#include "platform/language_id.h"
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

void CopyToStream(const std::string& path, bool skip_mark, std::ostream& out) {
  TextReader in(OpenFileSource(path));
  if (skip_mark) {
    std::string_view head = in.Peek();
    if (head.substr(0, 3) == "\xEF\xBB\xBF") in.Skip(3);
  }
  for (std::string_view chunk; !(chunk = in.Peek()).empty();) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    in.Skip(chunk.size());
  }
  out.flush();
}

}  // namespace

void RunConvertCommand(const ConvertOptions& options, std::istream& in,
                       std::ostream& out, RunObserver* observer) {
  PrivateTempDir temp;
  RunState state;
  state.text_mode =
      options.mode.value_or(TextModeForLanguage(SystemDefaultLangId()));
  state.program_dir = temp.path();
  state.diagram_path = options.output;
  state.observer = observer;

  state.source_path =
      options.input == "-" ? SaveStandardInput(in, temp.path()) : options.input;
  std::string source_bytes;
  if (IsUtf8File(state.source_path, &source_bytes) &&
      state.text_mode == TextMode::GbMode) {
    MakeAnsiCopy(source_bytes, temp.path(), &state.source_path);
  }
  source_bytes = std::string();

  std::unique_ptr<EmbeddedService> embedded;
  if (!ServiceNamedByEnvironment()) embedded = std::make_unique<EmbeddedService>();
  state.new_service_client = CurrentSoapClientFactory();

  OpenSourceFile(state);
  if (!options.output.empty()) {
    ConvertSource(state);
    return;
  }
  const bool has_mark = state.text_mode == TextMode::Utf8Mode;
  try {
    ConvertSource(state);
  } catch (...) {
    // What was converted before the failure still reaches the user; a
    // failure of that copy must not hide the first one.
    try {
      CopyToStream(DiagramPath(state), has_mark, out);
    } catch (...) {
    }
    throw;
  }
  CopyToStream(DiagramPath(state), has_mark, out);
}

}  // namespace qvb
