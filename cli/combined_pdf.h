// One PDF of a whole tree for printing (`OUT/all.pdf`): every file's
// diagrams in the tree's order, a bookmark per file holding one per
// function, though workers draw the files in any order and at once. A
// file's diagrams go in as they are drawn once every file before it is
// in; until then they wait in memory, and a worker whose waiting diagrams
// grow past a bound waits for its turn instead.
#ifndef QVB_CLI_COMBINED_PDF_H_
#define QVB_CLI_COMBINED_PDF_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/picture_output.h"
#include "picture/pdf_document.h"

namespace qvb {

class CombinedPdf {
 public:
  // The document for `files` files, written to `target`. Throws IoError.
  CombinedPdf(Paper paper, size_t files, const std::string& target);
  CombinedPdf(const CombinedPdf&) = delete;
  CombinedPdf& operator=(const CombinedPdf&) = delete;

  // A diagram of file `file` (titled `section` in the bookmarks), headed
  // by `title`, in the order the file's worker draws them. Thread-safe.
  // Throws what the document throws.
  void AddDiagram(size_t file, const std::string& section,
                  const std::string& title, const Figure& figure);

  // File `file` has no more diagrams (also when it failed). Thread-safe.
  void FileDone(size_t file);

  // Ends the document and puts it in place. Expects every file done.
  // Throws what the document throws, and IoError.
  void Finish();

 private:
  struct Waiting {
    std::string section;
    std::string title;
    Figure figure;
  };
  void Put(size_t file, const std::string& section, const std::string& title,
           const Figure& figure);
  void Advance();

  std::mutex mutex_;
  std::condition_variable turn_;
  DocumentSink sink_;
  PdfDocument document_;
  std::vector<bool> done_;
  std::vector<bool> begun_;
  size_t head_ = 0;  // the first file not yet wholly in the document
  std::map<size_t, std::vector<Waiting>> waiting_;
  size_t waiting_bytes_ = 0;
  std::exception_ptr failure_;  // of the document, kept for Finish
};

}  // namespace qvb

#endif  // QVB_CLI_COMBINED_PDF_H_
