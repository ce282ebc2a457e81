// Small helpers that run pipeline stages over bytes in memory.
#ifndef QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_
#define QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/body_converter.h"
#include "pipeline/diagram_writer.h"
#include "pipeline/text_conversion.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "platform/text_writer.h"

namespace qvb {

// The bytes WriteDiagram writes of `diagram` in `mode`.
inline std::string WrittenDiagram(std::string_view diagram, TextMode mode) {
  std::string written;
  TextWriter out(MemorySink(&written));
  WriteDiagram(diagram, mode, out);
  out.Close();
  return written;
}

// A converter in memory: it records every body and answers with a
// function of it; the call numbered `fail_at` (from 1) throws
// ServiceError("service down") instead, as the service's client would.
class FakeConverter : public BodyConverter {
 public:
  explicit FakeConverter(std::function<std::string(std::string_view)> answer,
                         int fail_at = 0)
      : answer_(std::move(answer)), fail_at_(fail_at) {}

  std::string Convert(std::string_view body_text) override {
    calls_.emplace_back(body_text);
    if (static_cast<int>(calls_.size()) == fail_at_) {
      throw ServiceError("service down");
    }
    return answer_(body_text);
  }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::function<std::string(std::string_view)> answer_;
  int fail_at_;
  std::vector<std::string> calls_;
};

// ConvertText of `source` into a string; what was written before a
// failure is in `*written` when the failure propagates.
inline void ConvertInto(std::string_view source,
                        const TextConversionOptions& options,
                        BodyConverter& converter, std::string* written,
                        RunObserver* observer = nullptr) {
  const std::unique_ptr<ByteSink> sink = MemorySink(written);
  ConvertText(source, options, converter, *sink, observer);
}

}  // namespace qvb

#endif  // QVB_TESTS_PIPELINE_PIPELINE_FIXTURE_H_
