/*
 * Turns the examples of a TMaterial into text lines of network numbers: one input per value of a
 * symbolic feature, one per other feature, then one output per class. TranslateToAnnClick checks
 * size and ranges before a file is opened, and WriteExamples then has NamReprToAnnRepr encode each
 * example into two reused vectors, which it formats. Encoder and writer each move their own offset
 * p over the features and must step alike, or numbers would land under the wrong feature.
 */
#include "material/ann_export.h"

#include <algorithm>

#include "base/atomic_file.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/user_interface.h"

namespace {

bool IsSymbolic(const TFeature& f) {
  return f.Kind == 's';
}

// The inputs the export writes: NValues per symbolic feature, 1 per other.
int32_t WrittenInputs(const TMaterial& m) {
  // A feature of three values and a continuous one give 3 + 1 = 4.
  int32_t n = 0;
  for (int f = 1; f <= m.FeatureCount && f <= MaxFeatures; ++f)
    n += IsSymbolic(m.Features[f]) ? m.Features[f].NValues : 1;
  return n;
}

std::string OneDecimal(double v) {
  return PadLeft(FormatFixed(v, 1, '.'), 3) + ' ';
}

// The width 6 is a minimum: 0.25 gives "0.2500 ", but 12.5 gives "12.5000 " and shifts what
// follows.
std::string FourDecimals(double v) {
  return PadLeft(FormatFixed(v, 4, '.'), 6) + ' ';
}

void WriteExamples(const TMaterial& m, int32_t inputCount, const ExampleTable& table,
                   const std::string& path, UserInterface& ui) {
  // The earlier file is replaced only by a whole one.
  AtomicFile out(path);
  AnnVector inputs{}, outputs{};
  std::string line;
  for (int32_t e = 1; e <= table.Count(); ++e) {
    NamReprToAnnRepr(m, inputCount, m.ClassCount, table[e], inputs, outputs, ui);
    line.clear();
    int p = 0;
    for (int f = 1; f <= m.FeatureCount; ++f) {
      const TFeature& feature = m.Features[f];
      if (IsSymbolic(feature)) {
        // p counts the inputs of the features before this one, so its value k stands at inputs[p +
        // k].
        for (int k = 1; k <= feature.NValues; ++k) line += OneDecimal(inputs[p + k]);
        p += feature.NValues;
      } else {
        line += FourDecimals(inputs[p + 1]);
        ++p;
      }
    }
    for (int c = 1; c <= m.ClassCount; ++c) line += OneDecimal(outputs[c]);
    line += "\r\n";
    out.Write(line);
  }
  out.Commit();
}

}  // namespace

void NamReprToAnnRepr(const TMaterial& m, int32_t inputCount, int32_t outputCount, TExample e,
                      AnnVector& inputs, AnnVector& outputs, UserInterface& ui) {
  Guard(ui, "NamReprToAnnRepr", [&] {
    // This must come before the fills, which would run past entry 100 with a larger count.
    if (inputCount > MaxAnnInputs || outputCount > MaxAnnOutputs)
      Fail("more network inputs or outputs than the vectors hold");
    // 1 - All inputs and outputs 0.
    std::fill(inputs.begin() + 1, inputs.begin() + 1 + std::max(inputCount, 0), 0.0);
    // A negative count is taken as 0, which keeps the range from being reversed. Entries beyond
    // the count keep their earlier contents.
    std::fill(outputs.begin() + 1, outputs.begin() + 1 + std::max(outputCount, 0), 0.0);
    // 2 - The inputs feature by feature. A value number outside its feature's
    // block (a value name not found) leaves the whole block 0.
    int p = 0;
    for (int f = 1; f <= m.FeatureCount; ++f) {
      const TFeature& feature = m.Features[f];
      if (IsSymbolic(feature)) {
        const int32_t v = RoundHalfEven(e.Value(f));
        if (v >= 1 && v <= feature.NValues) {
          if (p + v > inputCount) Fail("an input beyond the network's inputs");
          inputs[p + v] = 1.0;
        }
        p += feature.NValues;
      } else {
        if (p + 1 > inputCount) Fail("an input beyond the network's inputs");
        // The cast makes both the subtraction and the division run in long double; only the
        // quotient is rounded to double. Min is not subtracted from the value, so results may lie
        // outside 0..1.
        const long double range = static_cast<long double>(feature.Max) - feature.Min;
        if (range == 0) Fail("division by zero: the feature's Max equals its Min");
        inputs[p + 1] = static_cast<double>(e.Value(f) / range);
        ++p;
      }
    }
    // 3 - The output of the example's class.
    if (IsSymbolic(m.Features[0])) {
      // Position 0 of an example holds its class number; 0, a class name not found, leaves all the
      // outputs 0.
      const int32_t c = RoundHalfEven(e.Value(0));
      if (c >= 1 && c <= outputCount) outputs[c] = 1.0;
    }
  });
}

void TranslateToAnnClick(TMaterial& m, UserInterface& ui, const std::string& folder) {
  if (m.NamFile.empty()) return;
  Guard(ui, "DatMatClick", [&] {
    // 1 - The network's size; the vectors hold MaxAnnInputs and MaxAnnOutputs.
    m.AnnInputCount = CalculateNofAnnInput(m, ui);
    // The larger count serves both as the limit check and as inputCount, so a computed count below
    // what the loops write cannot make the encoder fail halfway.
    const int32_t inputs = std::max(m.AnnInputCount, WrittenInputs(m));
    if (inputs > MaxAnnInputs || m.ClassCount > MaxAnnOutputs) {
      ui.ShowError("The material needs " + FormatInt(inputs) + " network inputs and " +
                   FormatInt(m.ClassCount) + " outputs; the network format holds at most " +
                   FormatInt(MaxAnnInputs) + " inputs and " + FormatInt(MaxAnnOutputs) +
                   " outputs. Nothing was written.");
      return;
    }
    // A continuous feature without a range would fail on every example.
    for (int f = 1; f <= m.FeatureCount; ++f) {
      const TFeature& feature = m.Features[f];
      if (!IsSymbolic(feature) && feature.Max == feature.Min) {
        ui.ShowError("Feature " + feature.Name + " has Max equal to Min, so its network input " +
                     "cannot be computed. Nothing was written.");
        return;
      }
    }
    // 2 - The learning examples, then the test examples.
    WriteExamples(m, inputs, m.LearnExamples, folder + "/ann.lrn", ui);
    ui.AddLine(Memo::LoaderMemo1, m.DatFile + " translated to ANN-format (ann.lrn)");
    // The first file is already committed here, so a failure now leaves a new ann.lrn beside the
    // earlier ann.tst.
    WriteExamples(m, inputs, m.TestExamples, folder + "/ann.tst", ui);
    ui.AddLine(Memo::LoaderMemo1, m.TesFile + " translated to ANN-format (ann.tst)");
  });
}
