/*
 * Chooses the cut points that turn a continuous feature into ranges, and names those ranges. The
 * three ways to cut (equal width, equal counts, class entropy) are independent of each other and
 * share ShortCut, which picks a short number between two bounds. RangeNames turns an ascending
 * list of k cuts into k + 1 names, writing the numbers with NumberText. No state is kept between
 * calls, and the two ways that need ordered values sort their own copy.
 */
#include "program/binning.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "program/import_table.h"

// Here beside the range names, which a load's cuts write without the importer.
std::string importing::NumberText(double value, char separator) {
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::string s(text, end);
  std::replace(s.begin(), s.end(), '.', separator);
  return s;
}

namespace {

// The result is in bits: counts 5 and 5 give 1, a single class gives 0. Empty classes are skipped,
// because 0 times log2(0) is not a number.
double Entropy(const std::vector<long long>& counts, long long total) {
  if (total <= 0) return 0;
  double e = 0;
  for (long long c : counts) {
    if (c == 0) continue;
    const double p = static_cast<double>(c) / static_cast<double>(total);
    e -= p * std::log2(p);
  }
  return e;
}

int ClassesPresent(const std::vector<long long>& counts) {
  return static_cast<int>(
      std::count_if(counts.begin(), counts.end(), [](long long c) { return c > 0; }));
}

// Sorted is held by reference, so it must outlive the search. It must ascend, and its class
// numbers index the counters, so they have to lie in 0..ClassCount-1.
struct MdlSearch {
  const std::vector<std::pair<double, int>>& Sorted;
  int ClassCount;
  std::vector<double> Cuts;

  // Cuts [begin, end) of Sorted where the criterion allows, recursively; an
  // explicit stack keeps deep recursions off the call stack.
  void Run(size_t begin, size_t end) {
    std::vector<std::pair<size_t, size_t>> todo{{begin, end}};
    while (!todo.empty()) {
      const auto [b, e] = todo.back();
      todo.pop_back();
      const size_t at = BestCut(b, e);
      // 0 can stand for "no cut" because a real cut is at least b + 1. Both parts are then
      // non-empty and smaller, so the loop ends.
      if (at == 0) continue;
      Cuts.push_back(ShortCut(Sorted[at - 1].first, Sorted[at].first));
      todo.emplace_back(b, at);
      todo.emplace_back(at, e);
    }
  }

  // The index where [b, e) is cut (the first element of the upper part), or 0
  // when no cut passes the criterion.
  size_t BestCut(size_t b, size_t e) const {
    const long long n = static_cast<long long>(e - b);
    if (n < 2) return 0;
    std::vector<long long> all(ClassCount, 0);
    for (size_t i = b; i < e; ++i) ++all[Sorted[i].second];
    const double entropy = Entropy(all, n);
    if (entropy == 0) return 0;
    std::vector<long long> left(ClassCount, 0);
    std::vector<long long> right = all;
    double bestEntropy = 0;
    size_t best = 0;
    std::vector<long long> bestLeft;
    for (size_t i = b; i + 1 < e; ++i) {
      ++left[Sorted[i].second];
      --right[Sorted[i].second];
      // No cut can part equal values, but their classes must still be moved to the left counts
      // first.
      if (Sorted[i].first == Sorted[i + 1].first) continue;
      const long long nl = static_cast<long long>(i + 1 - b);
      const double weighted = (static_cast<double>(nl) * Entropy(left, nl) +
                               static_cast<double>(n - nl) * Entropy(right, n - nl)) /
                              static_cast<double>(n);
      if (best == 0 || weighted < bestEntropy) {
        bestEntropy = weighted;
        best = i + 1;
        bestLeft = left;
      }
    }
    if (best == 0) return 0;
    const long long nl = static_cast<long long>(best - b);
    std::vector<long long> bestRight(ClassCount);
    for (int c = 0; c < ClassCount; ++c) bestRight[c] = all[c] - bestLeft[c];
    const double e1 = Entropy(bestLeft, nl);
    const double e2 = Entropy(bestRight, n - nl);
    const int k = ClassesPresent(all);
    const int k1 = ClassesPresent(bestLeft);
    const int k2 = ClassesPresent(bestRight);
    const double gain = entropy - bestEntropy;
    // Take 300 examples in blocks of 100 with classes 0, 1, 0: entropy is 0.918, the best cut
    // leaves 0.667, so the gain is 0.252. delta is 2.807 - (1.837 - 0 - 2) = 2.971 and the
    // threshold (8.224 + 2.971) / 300 = 0.037, so the cut stands. With blocks of 10 the threshold
    // is 0.261 and the same gain fails.
    const double delta = std::log2(std::pow(3.0, k) - 2) - (k * entropy - k1 * e1 - k2 * e2);
    const double threshold =
        (std::log2(static_cast<double>(n - 1)) + delta) / static_cast<double>(n);
    return gain > threshold ? best : 0;
  }
};

}  // namespace

double ShortCut(double lo, double hi) {
  const double middle = lo + (hi - lo) / 2;
  char text[64];
  // For 5.44 and 5.46, one digit gives 5 and two digits also miss the pair; three give 5.45. A
  // result equal to hi is allowed because a value equal to a cut belongs to the upper range.
  for (int digits = 1; digits <= 17; ++digits) {
    const auto end =
        std::to_chars(text, text + sizeof text, middle, std::chars_format::general, digits).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    if (lo < d && d <= hi) return d;
  }
  // Reached when lo and hi are so close that their middle rounds to lo; hi still parts them.
  return hi;
}

std::vector<double> WidthCuts(double min, double max, int bins) {
  std::vector<double> cuts;
  // The negated test also turns away a NaN bound.
  if (!(max > min) || bins < 2) return cuts;
  const double width = (max - min) / bins;
  for (int j = 1; j < bins; ++j) {
    const double at = min + width * j;
    // Round the cut to a short number within a hundredth of a width.
    const double cut = ShortCut(at - width / 100, at);
    if (cut > min && cut <= max && (cuts.empty() || cut > cuts.back())) cuts.push_back(cut);
  }
  return cuts;
}

std::vector<double> FrequencyCuts(std::vector<double> values, int bins) {
  std::vector<double> cuts;
  if (values.empty() || bins < 2) return cuts;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  for (int j = 1; j < bins; ++j) {
    // 8 values in 4 bins start at indexes 2, 4 and 6. With fewer values than bins a start can be
    // 0, which has no lower neighbour and is skipped below.
    size_t at = n * static_cast<size_t>(j) / static_cast<size_t>(bins);
    // Move the cut to the next change of value, so that equal values stay together.
    while (at < n && at > 0 && values[at] == values[at - 1]) ++at;
    if (at == 0 || at >= n) continue;
    const double cut = ShortCut(values[at - 1], values[at]);
    // Two starts in one run of equal values end at the same cut, which is kept once.
    if (cuts.empty() || cut > cuts.back()) cuts.push_back(cut);
  }
  return cuts;
}

std::vector<double> MdlCuts(std::vector<std::pair<double, int>> examples, int classCount) {
  std::sort(examples.begin(), examples.end());
  MdlSearch search{examples, classCount, {}};
  search.Run(0, examples.size());
  // The stack yields the cuts out of order, while RangeNames needs them ascending.
  std::sort(search.Cuts.begin(), search.Cuts.end());
  return search.Cuts;
}

std::vector<std::string> RangeNames(const std::vector<double>& cuts, char separator) {
  using importing::NumberText;
  std::vector<std::string> names;
  if (cuts.empty()) return {"all"};
  names.push_back("<" + NumberText(cuts.front(), separator));
  for (size_t i = 1; i < cuts.size(); ++i)
    names.push_back(NumberText(cuts[i - 1], separator) + "~" + NumberText(cuts[i], separator));
  names.push_back(">=" + NumberText(cuts.back(), separator));
  return names;
}
