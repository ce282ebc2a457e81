// What turns one function body into its diagram: the pipeline hands every
// closed body to a BodyConverter and knows neither HTTP nor the engine.
#ifndef QVB_PIPELINE_BODY_CONVERTER_H_
#define QVB_PIPELINE_BODY_CONVERTER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qvb {

class BodyConverter {
 public:
  virtual ~BodyConverter() = default;

  // `body_text` is a normalised body as the body collector makes it (from
  // the byte after the opening brace through the closing `}`, one line, an
  // LF where each directive ended), its bytes in whatever character set
  // the source is in. Returns the diagram: rows of equal width placed one
  // after another, the top row ending in the first byte 191, the frame as
  // the box codes of code page 437 (bytes 179-218) and the body's text in
  // the very bytes in which it came. Throws whatever the concrete converter
  // throws (the SOAP one ServiceError and SilentStop); the pipeline lets it
  // end the run.
  virtual std::string Convert(std::string_view body_text) = 0;
};

// Makes a converter of its own for each worker of a run over many files;
// one converter is used by one thread at a time.
using BodyConverterFactory = std::function<std::unique_ptr<BodyConverter>()>;

}  // namespace qvb

#endif  // QVB_PIPELINE_BODY_CONVERTER_H_
