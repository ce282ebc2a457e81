// Where `vons convert --format` puts pictures: files written beside their
// place and renamed into it once complete, or standard output.
#ifndef QVB_CLI_PICTURE_OUTPUT_H_
#define QVB_CLI_PICTURE_OUTPUT_H_

#include <memory>
#include <string>
#include <string_view>

#include "cli/replacing_file.h"
#include "pipeline/picture_conversion.h"
#include "pipeline/text_mode.h"
#include "platform/byte_stream.h"
#include "platform/text_writer.h"

namespace qvb {

// The source at `path` as pictures read it, UTF-8: a UTF-16 source with
// its mark converted; in GbMode a source that is not UTF-8 decoded from
// code page 936, so that its characters show. Throws IoError.
std::string ReadPictureSource(const std::string& path, TextMode mode);

// Writes `bytes` as the file `target`, which takes its place only once
// complete. Throws IoError naming `target`.
void WriteWholeFile(const std::string& target, std::string_view bytes);

// Each picture file into `folder`, made when the first one comes.
class FolderSink : public PictureSink {
 public:
  explicit FolderSink(std::string folder) : folder_(std::move(folder)) {}
  void AddFile(const std::string& name, std::string bytes) override;
  void AddBytes(std::string_view bytes) override;
  int files() const { return files_; }

 private:
  std::string folder_;
  int files_ = 0;
};

// A document into the file `target`, which takes its place on Commit.
class DocumentSink : public PictureSink {
 public:
  // Makes the folder `target` goes into. Throws IoError.
  explicit DocumentSink(const std::string& target);
  void AddFile(const std::string& name, std::string bytes) override;
  void AddBytes(std::string_view bytes) override;
  // Closes the document and puts it in place. Throws IoError.
  void Commit();

 private:
  std::unique_ptr<ReplacingFile> file_;
  std::unique_ptr<TextWriter> writer_;
};

// Everything to `out` (standard output): a document as it is made, or
// the one picture file asked for. Calls `starting` before the first byte.
class StreamSink : public PictureSink {
 public:
  StreamSink(ByteSink& out, std::function<void()> starting)
      : out_(out), starting_(std::move(starting)) {}
  void AddFile(const std::string& name, std::string bytes) override;
  void AddBytes(std::string_view bytes) override;

 private:
  ByteSink& out_;
  std::function<void()> starting_;
  bool started_ = false;
};

}  // namespace qvb

#endif  // QVB_CLI_PICTURE_OUTPUT_H_
