// Raised by the body collector when a function body runs into the end of
// the source; absorbed only by the conversion run.
#ifndef QVB_PIPELINE_EERROR_H_
#define QVB_PIPELINE_EERROR_H_

#include "platform/errors.h"

namespace qvb {

class Eerror : public Exception {
 public:
  Eerror() : Exception("") {}
};

}  // namespace qvb

#endif  // QVB_PIPELINE_EERROR_H_
