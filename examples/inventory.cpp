// inventory.cpp - a small stock ledger. Shows functions where C++ puts
// them: in a namespace, inline in a class, after a constructor's
// initialiser list, as operators, templates and out-of-class members.
#include <map>
#include <stdexcept>
#include <string>

namespace shop {

template <typename T>
T clamp_to(T value, T low, T high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

class Ledger {
 public:
    explicit Ledger(int limit) : limit_(limit), total_{0} {}

    int total() const { return total_; }

    bool operator<(const Ledger& other) const {
        return total_ < other.total_;
    }

    void add(const std::string& item, int count);

 private:
    int limit_;
    int total_;
    std::map<std::string, int> stock_;
};

void Ledger::add(const std::string& item, int count) {
    if (count <= 0)
        throw std::invalid_argument("count must be positive: " + item);
    int room = clamp_to(limit_ - total_, 0, limit_);
    int taken = count < room ? count : room;
    stock_[item] += taken;
    total_ += taken;
}

}  // namespace shop
