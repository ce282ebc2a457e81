#include "picture/width_share.h"

#include <algorithm>
#include <cstdint>

namespace qvb {
namespace {

// Each width capped at `cap`, but never below its minimum.
int CappedSum(const std::vector<Need>& needs, int cap) {
  int sum = 0;
  for (const Need& n : needs) sum += std::max(n.min, std::min(n.pref, cap));
  return sum;
}

}  // namespace

std::vector<int> Share(const std::vector<Need>& needs, int total) {
  std::vector<int> widths(needs.size());
  if (needs.empty()) return widths;
  int pref = 0, min = 0;
  for (const Need& n : needs) {
    pref += std::max(n.pref, n.min);
    min += n.min;
  }
  if (pref <= total) {
    // The room left goes in proportion to what each would like, so that
    // wide columns stay wide.
    const int extra = total - pref;
    int given = 0;
    for (size_t i = 0; i < needs.size(); ++i) {
      const int p = std::max(needs[i].pref, needs[i].min);
      const int more =
          pref > 0 ? static_cast<int>(int64_t{extra} * p / pref) : 0;
      widths[i] = p + more;
      given += widths[i];
    }
    widths.back() += total - given;
    return widths;
  }
  if (min >= total) {
    for (size_t i = 0; i < needs.size(); ++i) widths[i] = needs[i].min;
    return widths;
  }
  // The largest cap whose capped widths fit: the widest give way first.
  int lo = 0, hi = 0;
  for (const Need& n : needs) hi = std::max(hi, std::max(n.pref, n.min));
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (CappedSum(needs, mid) <= total) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  int given = 0;
  for (size_t i = 0; i < needs.size(); ++i) {
    widths[i] = std::max(needs[i].min, std::min(needs[i].pref, lo));
    given += widths[i];
  }
  // What the cap leaves over goes a column each to those it cut.
  for (size_t i = 0; given < total && i < needs.size(); ++i) {
    if (needs[i].pref > widths[i]) {
      ++widths[i];
      ++given;
    }
  }
  widths.back() += total - given;
  return widths;
}

}  // namespace qvb
