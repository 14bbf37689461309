#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/guard.h"

class UserInterface;

// Limits of the material.
constexpr int MaxFeatures = 100;    // features 1..100 (entry 0 is the class attribute)
constexpr int MaxValues = 255;      // values of one attribute
constexpr int MaxNameLength = 25;   // names, value names, interval names
constexpr int MaxFieldLength = 20;  // one feature field of an example line
constexpr int MaxLearnExamples = 300000;
constexpr int MaxTestExamples = 100000;
constexpr int MaxClasses = 100;  // classes the rest of the program holds
constexpr int MaxErrors = 5;     // the sixth counted reading error ends the reading

// Why a names file without a taken line cannot be used.
constexpr char NoClassNoFeature[] = "the names file declares no class and no feature";

// The value names of one attribute, 0..MaxValues, each empty at first. The
// table is made when it is first reached for writing, so that the features a
// names file does not declare hold none; until then every name reads empty.
// Its names never move.
class ValueNames {
 public:
  using Table = std::array<std::string, MaxValues + 1>;
  using iterator = Table::iterator;
  using const_iterator = Table::const_iterator;

  ValueNames() = default;
  ValueNames(const ValueNames& other)
      : names_(other.names_ ? std::make_unique<Table>(*other.names_) : nullptr) {}
  ValueNames& operator=(const ValueNames& other) {
    if (this != &other) names_ = other.names_ ? std::make_unique<Table>(*other.names_) : nullptr;
    return *this;
  }
  ValueNames(ValueNames&&) noexcept = default;
  ValueNames& operator=(ValueNames&&) noexcept = default;

  std::string& operator[](size_t v) { return Names()[v]; }
  const std::string& operator[](size_t v) const { return (names_ ? *names_ : Empty())[v]; }
  Table::iterator begin() { return Names().begin(); }
  Table::iterator end() { return Names().end(); }
  Table::const_iterator begin() const { return (names_ ? *names_ : Empty()).begin(); }
  Table::const_iterator end() const { return (names_ ? *names_ : Empty()).end(); }
  // Every name empty again.
  void Clear() { names_.reset(); }
  // The same names, whether or not either table was made.
  friend bool operator==(const ValueNames& a, const ValueNames& b) {
    return std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  Table& Names() {
    if (!names_) names_ = std::make_unique<Table>();
    return *names_;
  }
  static const Table& Empty();

  std::unique_ptr<Table> names_;
};

// One attribute: entry 0 of the feature table is the class attribute.
struct TFeature {
  std::string Name;
  ValueNames Values;  // 1..NValues used
  int32_t NValues = 0;
  char Kind = '?';  // 's' symbolic, 'i' continuous, '?' unset
  double Min = 0;
  double Max = 0;
  int32_t NFeatures = 0;  // number of intervals of a continuous feature
};

// One example as the learner sees it: Value(0) is the class number, Value(f)
// the value (or interval) number of feature f, or for a continuous feature the
// number as read until the discretisation. Entries beyond what the table holds
// read as 0.
struct TExample {
  const double* Values = nullptr;
  int Width = 0;

  double Value(int f) const { return f < Width ? Values[f] : 0.0; }
};

// The learning or the test examples. Each example holds only the values its
// material has (the class and the features of the names file it was read
// with), stored row by row in blocks of BlockRows examples, so that a growing
// table never copies what it holds and wastes at most one block.
class ExampleTable {
 public:
  int32_t Count() const { return count_; }
  int Width() const { return width_; }

  // Frees every record; the next Append fixes the width anew.
  void Clear(int width);
  // Appends buffer[0..Width()-1] as a new example with Covered false.
  void Append(const double* buffer) { AppendRows(buffer, 1); }
  // Appends `count` such examples, one row after the other in `rows`.
  void AppendRows(const double* rows, int32_t count);

  // Examples are numbered 1..Count(); values beyond Width() read as 0 and are
  // not written.
  TExample operator[](int32_t e) const { return {Row(e), width_}; }
  double Value(int32_t e, int f) const { return f >= 0 && f < width_ ? Row(e)[f] : 0.0; }
  void SetValue(int32_t e, int f, double v) {
    if (f >= 0 && f < width_) Row(e)[f] = v;
  }
  bool Covered(int32_t e) const { return covered_[e - 1] != 0; }
  void SetCovered(int32_t e, bool covered) { covered_[e - 1] = covered ? 1 : 0; }

  // True while the continuous values are still the numbers as read; the load
  // command discretises only such tables.
  bool AsRead = true;

 private:
  static constexpr int BlockShift = 12;
  static constexpr int32_t BlockRows = int32_t{1} << BlockShift;

  size_t Offset(int32_t e) const { return static_cast<size_t>((e - 1) & (BlockRows - 1)) * width_; }
  const double* Row(int32_t e) const { return blocks_[(e - 1) >> BlockShift].data() + Offset(e); }
  double* Row(int32_t e) { return blocks_[(e - 1) >> BlockShift].data() + Offset(e); }

  int32_t count_ = 0;
  int width_ = 1;
  std::vector<std::vector<double>> blocks_;
  std::vector<uint8_t> covered_;
};

// The one data set the program works on.
struct TMaterial {
  std::array<TFeature, MaxFeatures + 1> Features;
  int32_t FeatureCount = 0;
  int32_t ClassCount = 0;
  ExampleTable LearnExamples;
  ExampleTable TestExamples;
  std::string NamFile, DatFile, TesFile, Stem;
  int32_t ErrorCount = 0;
  int32_t AnnInputCount = 0;
  // Whether the feature table holds a names file that was read without error.
  bool NamesReadWithoutError = false;

  // Derived by the load command.
  std::array<double, MaxClasses + 1> ClassFraction{};
  int32_t ConditionBits = 0;
  int32_t RuleLength = 0;

  int32_t LearnCount() const { return LearnExamples.Count(); }
  int32_t TestCount() const { return TestExamples.Count(); }
  int32_t NValues(int f) const { return Features[f].NValues; }
};

// A material with the names of `m`: its features and classes and whether they
// were read without error, with both example tables empty, of the width of
// m's learning examples. Nothing else of m is taken.
std::unique_ptr<TMaterial> NamesOnly(const TMaterial& m);

// Fills ClassFraction[1..ClassCount] from the learning examples; a class
// number that is no class counts for none.
void CountClassFractions(TMaterial& m);

// Resets the feature table before a names file is read; Min, Max, NFeatures and
// the examples stay. A failure shows "Nulstellen" and counts an error.
void Nulstellen(TMaterial& m, UserInterface& ui);

// Number of network inputs: 1 per continuous ('i') feature, NValues per other.
// A failure shows "CalculateNofAnnInput" and gives 0.
int32_t CalculateNofAnnInput(const TMaterial& m, UserInterface& ui);

// Adds one to ErrorCount (after the error's box was closed); at the sixth
// counted error the reading stops at once: ReadingStopped.
void CountError(TMaterial& m, UserInterface& ui);

// Whether a reader's result says that its reading stopped after too many
// errors.
inline bool StoppedReading(int32_t errors) {
  return errors > MaxErrors;
}

// Runs one reading, or its part that counts errors, and gives ErrorCount; a
// reading stopped by CountError ends here.
template <class Body>
int32_t RunReading(TMaterial& m, Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const ReadingStopped&) {
  }
  return m.ErrorCount;
}
