// The budget of bytes being converted: small requests pass together, a
// request that would overdraw it waits for the others, and one alone always
// passes.
#include "server/byte_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qvb {
namespace {

TEST(ByteBudgetTest, RequestsWithinTheBudgetPassTogether) {
  ByteBudget budget(100);
  budget.Acquire(40);
  budget.Acquire(60);
  EXPECT_EQ(budget.InUse(), 100u);
  budget.Release(40);
  budget.Release(60);
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(ByteBudgetTest, AnOverdrawWaitsUntilBytesAreGivenBack) {
  ByteBudget budget(100);
  budget.Acquire(50);
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    ByteBudgetLease lease(budget, 60);
    passed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(passed.load());
  budget.Release(50);
  waiter.join();
  EXPECT_TRUE(passed.load());
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(ByteBudgetTest, ARequestAlonePassesWhateverItsSize) {
  ByteBudget budget(100);
  {
    ByteBudgetLease lease(budget, 500);
    EXPECT_EQ(budget.InUse(), 100u);
  }
  EXPECT_EQ(budget.InUse(), 0u);
}

}  // namespace
}  // namespace qvb
