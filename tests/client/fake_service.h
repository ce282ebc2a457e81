// A conversion service in memory, for tests of the run: it records every
// call and answers with a function of the body.
#ifndef QVB_TESTS_CLIENT_FAKE_SERVICE_H_
#define QVB_TESTS_CLIENT_FAKE_SERVICE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/service_client.h"
#include "platform/errors.h"

namespace qvb {

class FakeService {
 public:
  // Answers each body with `answer(body)`; the call numbered `fail_at`
  // (from 1) throws ServiceError("service down") instead.
  explicit FakeService(
      std::function<std::u16string(const std::u16string&)> answer,
      int fail_at = 0)
      : answer_(std::move(answer)), fail_at_(fail_at) {}

  ServiceClientFactory Factory() {
    return [this]() -> std::shared_ptr<ServiceClient> {
      ++clients_made_;
      live_at_creation_.push_back(live_clients_);
      return std::make_shared<Client>(this);
    };
  }

  const std::vector<std::u16string>& calls() const { return calls_; }
  int clients_made() const { return clients_made_; }
  int live_clients() const { return live_clients_; }
  // How many clients were alive each time a new one was made.
  const std::vector<int>& live_at_creation() const { return live_at_creation_; }

 private:
  class Client : public ServiceClient {
   public:
    explicit Client(FakeService* service) : service_(service) {
      ++service_->live_clients_;
    }
    ~Client() override { --service_->live_clients_; }
    std::u16string CtoVoNS(const std::u16string& s_in) override {
      if (used_) throw ServiceError("a client made a second call");
      used_ = true;
      service_->calls_.push_back(s_in);
      if (static_cast<int>(service_->calls_.size()) == service_->fail_at_) {
        throw ServiceError("service down");
      }
      return service_->answer_(s_in);
    }

   private:
    FakeService* service_;
    bool used_ = false;
  };

  std::function<std::u16string(const std::u16string&)> answer_;
  int fail_at_;
  std::vector<std::u16string> calls_;
  int clients_made_ = 0;
  int live_clients_ = 0;
  std::vector<int> live_at_creation_;
};

}  // namespace qvb

#endif  // QVB_TESTS_CLIENT_FAKE_SERVICE_H_
