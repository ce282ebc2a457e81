/*
 * Re-encodes UTF-8 source bytes to code page 936 through UTF-16 and writes them, plus one line
 * end, as the copy.
 */
#include "encoding/ansi_copy.h"

#include <memory>

#include "encoding/ansi_code_page.h"
#include "platform/text_writer.h"
#include "platform/utf8.h"

namespace qvb {

void MakeAnsiCopy(const std::string& source_bytes,
                  const std::string& output_dir, std::string* source_path) {
  std::string_view text = source_bytes;
  // With no NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::string ansi = FromUtf16(Utf8ToUtf16(text), AnsiCodePage::kCp936);
  *source_path = output_dir + kAnsiCopyName;
  std::unique_ptr<TextWriter> copy = CreateTextFile(*source_path);
  copy->Write(ansi);
  copy->EndLine();
  copy->Close();
}

}  // namespace qvb
