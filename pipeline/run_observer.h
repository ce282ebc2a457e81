// What hears of the progress of a conversion run.
#ifndef QVB_PIPELINE_RUN_OBSERVER_H_
#define QVB_PIPELINE_RUN_OBSERVER_H_

#include <cstdint>

namespace qvb {

// Told of the progress of a run; every method has an empty default.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A function body has been converted and its diagram written.
  virtual void OnFunctionDone(int /*functions_done*/, uint64_t /*bytes_read*/) {
  }
  // The body of the function whose declaration starts on `header_line`
  // never closes; the output holds the error line and the body's text in
  // place of a diagram.
  virtual void OnBodyNotClosed(int /*header_line*/) {}
};

}  // namespace qvb

#endif  // QVB_PIPELINE_RUN_OBSERVER_H_
