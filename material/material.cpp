/*
 * Stores examples row by row in blocks and resets, copies and measures a material. Clear sets a
 * table's width before rows are appended, and that width is the stride for every row. Counted
 * errors add up in ErrorCount until CountError throws ReadingStopped, which RunReading turns back
 * into a plain count.
 */
#include "material/material.h"

#include "base/guard.h"
#include "base/user_interface.h"

const ValueNames::Table& ValueNames::Empty() {
  static const Table empty;
  return empty;
}

void ExampleTable::Clear(int width) {
  count_ = 0;
  width_ = width < 1 ? 1 : width;
  // Swapping with a temporary gives the memory back, while clear() would keep the capacity.
  std::vector<std::vector<double>>().swap(blocks_);
  std::vector<uint8_t>().swap(covered_);
  AsRead = true;
}

void ExampleTable::AppendRows(const double* rows, int32_t count) {
  while (count > 0) {
    // The mask works as a remainder because BlockRows is a power of two. Appending 10000 rows to
    // an empty table fills 4096, 4096 and 1808, and each pass that finds 0 here opens a block.
    const int32_t inBlock = count_ & (BlockRows - 1);
    if (inBlock == 0) {
      blocks_.emplace_back();
      // The first block grows with the table, so that a small file holds
      // little; every later block is taken whole at once.
      if (blocks_.size() > 1) blocks_.back().reserve(static_cast<size_t>(BlockRows) * width_);
    }
    const int32_t n = std::min(count, BlockRows - inBlock);
    const double* const end = rows + static_cast<size_t>(n) * width_;
    std::vector<double>& block = blocks_.back();
    block.insert(block.end(), rows, end);
    covered_.resize(covered_.size() + static_cast<size_t>(n), 0);
    count_ += n;
    count -= n;
    rows = end;
  }
}

void Nulstellen(TMaterial& m, UserInterface& ui) {
  // The error is counted outside the guarded body, after Guard has returned false.
  if (!Guard(ui, "Nulstellen", [&] {
        m.FeatureCount = 0;
        m.ClassCount = 0;
        for (TFeature& f : m.Features) {
          f.Name.clear();
          f.Values.Clear();
          f.NValues = 0;
          f.Kind = '?';
        }
      }))
    CountError(m, ui);
}

int32_t CalculateNofAnnInput(const TMaterial& m, UserInterface& ui) {
  int32_t n = 0;
  if (!Guard(ui, "CalculateNofAnnInput", [&] {
        // Entry 0 is the class attribute and gives no input; a FeatureCount of -1 skips the loop.
        for (int f = 1; f <= m.FeatureCount && f <= MaxFeatures; ++f)
          n += m.Features[f].Kind == 'i' ? 1 : m.Features[f].NValues;
      }))
    return 0;
  return n;
}

void CountError(TMaterial& m, UserInterface& /*ui*/) {
  ++m.ErrorCount;
  if (StoppedReading(m.ErrorCount)) throw ReadingStopped{};
}

std::unique_ptr<TMaterial> NamesOnly(const TMaterial& m) {
  auto names = std::make_unique<TMaterial>();
  names->Features = m.Features;
  names->FeatureCount = m.FeatureCount;
  names->ClassCount = m.ClassCount;
  names->NamesReadWithoutError = m.NamesReadWithoutError;
  names->LearnExamples.Clear(m.LearnExamples.Width());
  names->TestExamples.Clear(m.LearnExamples.Width());
  return names;
}

void CountClassFractions(TMaterial& m) {
  const int classes = std::min<int>(m.ClassCount, MaxClasses);
  // 1 - Clear.
  for (int c = 1; c <= classes; ++c) m.ClassFraction[c] = 0;
  // 2 - Count; a class number that is no class counts for none.
  const ExampleTable& learn = m.LearnExamples;
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    // With two classes and examples of class 1, 1, 2 and 7 the fractions become 0.5 and 0.25: the
    // 7 matches no class but still counts in the divisor.
    const double cls = learn.Value(e, 0);
    for (int c = 1; c <= classes; ++c)
      if (cls == c) {
        m.ClassFraction[c] += 1;
        break;
      }
  }
  // 3 - Divide.
  if (learn.Count() > 0)
    for (int c = 1; c <= classes; ++c) m.ClassFraction[c] /= learn.Count();
}
