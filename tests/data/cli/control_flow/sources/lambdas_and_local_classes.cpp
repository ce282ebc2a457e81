// Lambdas and the member functions of a class defined inside a function
// each get a diagram of their own, inside the cell of their statement.
#include <algorithm>
#include <vector>

int rank_scores(std::vector<int> &scores, int bonus) {
  auto adjusted = [&](int s) {
    if (s < 0)
      return 0;
    return s + bonus;
  };
  std::sort(scores.begin(), scores.end(),
            [&](int a, int b) { return adjusted(a) > adjusted(b); });
  struct Tally {
    int total = 0;
    void add(int s) {
      while (s > 100) s -= 100;
      total += s;
    }
    Tally() {}
  };
  Tally tally;
  for (int s : scores) tally.add(adjusted(s));
  return tally.total;
}
