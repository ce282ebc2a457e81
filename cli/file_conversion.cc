/*
 * Prepares one source for the conversion run and provides the staging helpers the convert command
 * uses. ConvertFile copies a FileJob into a RunState and checks whether the source is UTF-8. It
 * swaps in a UTF-8 copy of a UTF-16 source and, in GbMode, a re-encoded copy in the temporary
 * folder, then opens the source and runs ConvertSource. SourceToRead and SaveStandardInput put
 * input that cannot be read twice into that folder.
 */
#include "cli/file_conversion.h"

#include <sys/stat.h>

#include <memory>

#include "encoding/ansi_copy.h"
#include "encoding/utf16_source.h"
#include "encoding/utf8_detection.h"
#include "pipeline/conversion_run.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/text_writer.h"

namespace qvb {

void ConvertFile(const FileJob& job, BodyConverter& converter,
                 RunObserver* observer) {
  RunState state;
  state.text_mode = job.mode;
  state.output_dir = job.temp_dir;
  state.diagram_path = job.diagram_path;
  state.diagram_name = job.diagram_name;
  state.observer = observer;
  state.only_functions = job.only_functions;
  state.only_line = job.only_line;
  state.active_only = job.active_only;
  state.chosen_diagrams_only = job.chosen_diagrams_only;
  state.converter = &converter;
  state.source_path = job.source;
  std::string source_bytes;
  // IsUtf8File also fills source_bytes, which the UTF-16 and GB copies reuse instead of reading
  // the file again.
  bool utf8 = IsUtf8File(state.source_path, &source_bytes);
  // A UTF-16 source becomes a UTF-8 copy and counts as UTF-8, so in GbMode it is re-encoded once
  // more.
  if (MakeUtf8CopyOfUtf16(&source_bytes, job.temp_dir, &state.source_path)) {
    utf8 = true;
  }
  if (utf8 && state.text_mode == TextMode::GbMode) {
    MakeAnsiCopy(source_bytes, job.temp_dir, &state.source_path);
  }
  // Frees the source bytes before the run, which reads the file itself.
  source_bytes = std::string();
  OpenSourceFile(state);
  ConvertSource(state);
}

std::string SourceToRead(const std::string& path, const std::string& temp_dir) {
  struct stat st;
  // A path that stat cannot describe is returned unchanged, so that opening it reports the error.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) ||
      S_ISDIR(st.st_mode)) {
    return path;
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    throw IoError("cannot convert " + path + ": it is a device, not a file");
  }
  const std::string copy_path = temp_dir + "source.c";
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

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string SaveStandardInput(std::istream& in, const std::string& dir) {
  const std::string path = dir + "stdin.c";
  TextWriter copy(CreateFileSink(path));
  char buf[1 << 16];
  // The last partial read fails the stream but gcount still holds its bytes, so they are written;
  // the loop ends only when a read yields nothing.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    copy.Write(std::string_view(buf, static_cast<size_t>(in.gcount())));
  }
  // Reaching the end sets eof and fail, which is normal; only bad means a real read error.
  if (in.bad()) throw IoError("cannot read standard input");
  copy.Close();
  return path;
}

}  // namespace qvb
