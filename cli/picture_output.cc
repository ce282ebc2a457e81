/*
 * Reads sources as UTF-8 and writes pictures through three PictureSink kinds. FolderSink writes
 * each named file whole into a folder made on first use. DocumentSink streams one document into a
 * ReplacingFile until Commit. StreamSink forwards everything to a ByteSink. Each sink throws
 * Exception for the kind of output it does not hold.
 */
#include "cli/picture_output.h"

#include <filesystem>

#include "encoding/ansi_code_page.h"
#include "encoding/utf16_source.h"
#include "encoding/utf8_detection.h"
#include "platform/errors.h"
#include "platform/text_reader.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

void MakeFolder(const fs::path& folder) {
  // An empty parent, as for a bare file name, is the current folder, which needs no creating.
  if (folder.empty()) return;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw IoError("cannot create", folder.string(), error.value());
}

}  // namespace

std::string ReadPictureSource(const std::string& path, TextMode mode) {
  TextReader reader(OpenFileSource(path));
  std::string source = reader.ReadRest();
  reader.Close();
  // A UTF-16 mark wins over the mode, so such a source is converted even in GbMode.
  if (HasUtf16Mark(source)) return Utf16SourceToUtf8(source);
  if (mode == TextMode::GbMode && !LooksLikeUtf8(source)) {
    return Cp936ToUtf8(source);
  }
  return source;
}

void WriteWholeFile(const std::string& target, std::string_view bytes) {
  ReplacingFile file(target);
  TextWriter writer(CreateFileSink(file.path(), file.target()));
  writer.Write(bytes);
  writer.Close();
  // Commit comes last: if writing throws, ReplacingFile removes the temporary file and the target
  // stays as it was.
  file.Commit();
}

void FolderSink::AddFile(const std::string& name, std::string bytes) {
  // The folder is made only before the first file, so a run that draws nothing leaves no empty
  // folder.
  if (files_++ == 0) MakeFolder(folder_);
  WriteWholeFile((fs::path(folder_) / name).string(), bytes);
}

void FolderSink::AddBytes(std::string_view) {
  throw Exception("a document has no folder of pictures");
}

DocumentSink::DocumentSink(const std::string& target) {
  MakeFolder(fs::path(target).parent_path());
  file_ = std::make_unique<ReplacingFile>(target);
  writer_ = std::make_unique<TextWriter>(
      CreateFileSink(file_->path(), file_->target()));
}

void DocumentSink::AddFile(const std::string&, std::string) {
  throw Exception("pictures of functions have no document");
}

void DocumentSink::AddBytes(std::string_view bytes) { writer_->Write(bytes); }

void DocumentSink::Commit() {
  writer_->Close();
  file_->Commit();
}

void StreamSink::AddFile(const std::string&, std::string bytes) {
  AddBytes(bytes);
}

void StreamSink::AddBytes(std::string_view bytes) {
  if (!started_ && starting_) starting_();
  started_ = true;
  out_.Write(bytes.data(), bytes.size());
}

}  // namespace qvb
