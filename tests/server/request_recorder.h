// A RequestObserver for tests: keeps every record the server hands it.
#ifndef QVB_TESTS_SERVER_REQUEST_RECORDER_H_
#define QVB_TESTS_SERVER_REQUEST_RECORDER_H_

#include <mutex>
#include <vector>

#include "server/request_log.h"

namespace qvb {

class Recorder : public RequestObserver {
 public:
  void OnRequest(const RequestRecord& record) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(record);
  }
  // The records so far, in the order they came.
  std::vector<RequestRecord> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 private:
  std::mutex mutex_;
  std::vector<RequestRecord> records_;
};

}  // namespace qvb

#endif  // QVB_TESTS_SERVER_REQUEST_RECORDER_H_
