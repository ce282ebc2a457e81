// The state of conversion runs, one object passed explicitly to every stage.
#ifndef QVB_PIPELINE_RUN_STATE_H_
#define QVB_PIPELINE_RUN_STATE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "service/convert_body.h"
#include "service/iquorvimble1.h"

namespace qvb {

// The run-wide character-set mode, fixed once at start-up.
enum class TextMode { GbMode, Utf8Mode };

// GbMode when the language is 2052 (Chinese, People's Republic of China)
// and the locale's character set is of the GB family; Utf8Mode otherwise.
// With zh_CN.UTF-8, today's usual Chinese locale, every terminal and
// editor works in UTF-8, where GB bytes would be garbage.
TextMode TextModeForLocale(uint16_t language_id, bool gb_charset);

// TextModeForLocale of the system's language (SystemDefaultLangId) and
// character set (SystemCharsetIsGb).
TextMode SystemTextMode();

inline constexpr char kDiagramFileName[] = "x.ns.txt";

// Told of the progress of a run; every method has an empty default.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A function body has been converted and its diagram written.
  virtual void OnFunctionDone(int /*functions_done*/, uint64_t /*bytes_read*/) {
  }
  // The body of the function whose declaration starts on `header_line`
  // never closes; the diagram file holds the error line and the body's
  // text in place of a diagram.
  virtual void OnBodyNotClosed(int /*header_line*/) {}
};

struct RunState {
  TextMode text_mode = TextMode::Utf8Mode;
  // Directory of the executable, with its trailing '/'.
  std::string program_dir;
  // When not empty, the diagram file is written here instead of
  // program_dir + kDiagramFileName (same bytes either way).
  std::string diagram_path;
  std::string source_path;
  std::unique_ptr<TextReader> source_file;
  std::unique_ptr<TextWriter> diagram_file;
  // The last body sent and the diagram it came back as.
  std::string body_text;
  std::string diagram_text;
  // The eleven box codes and their 22 glyphs (GB2312 half, then UTF-8
  // half); filled by OpenDiagramFile at every run.
  std::array<unsigned char, 11> box_codes{};
  std::array<std::string_view, 22> box_glyphs{};
  // When not empty, only the functions of these names (`f` matches `f`
  // and `A::f`, `A::f` only `A::f`) are converted; the other bodies keep
  // their text.
  std::vector<std::string> only_functions;
  // With only_functions: the diagram file holds nothing but each chosen
  // function's declaration and diagram.
  bool chosen_diagrams_only = false;
  // Makes the service client of each body.
  ServiceClientFactory new_service_client;
  // The current client and the 16-bit strings of the last call.
  ServiceCallState service;
  RunObserver* observer = nullptr;
};

// The path the diagram file of this run goes to.
std::string DiagramPath(const RunState& state);

// Binds source_file to source_path and opens it for reading.
// Throws IoError naming the path.
void OpenSourceFile(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_RUN_STATE_H_
