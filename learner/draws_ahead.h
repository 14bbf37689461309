#pragma once

#include <array>
#include <cstdint>

#include "base/random.h"

// Steps of the generator taken as one: state -> Mul * state + Add (mod 2^32).
// By default the step of one draw.
struct GeneratorStep {
  uint32_t Mul = RandomGenerator::Multiplier;
  uint32_t Add = RandomGenerator::Increment;

  constexpr uint32_t operator()(uint32_t state) const { return Mul * state + Add; }

  // This step, then `next`.
  constexpr GeneratorStep Then(GeneratorStep next) const {
    return {next.Mul * Mul, next.Mul * Add + next.Add};
  }
};

// The states the generator's next draws leave it in, made ahead four side by
// side, each from the one four before, so that no draw waits for the one just
// before it. A draw's result comes from its state (RandomGenerator::IntOf,
// RealOf); State() is where the generator goes on from.
class DrawsAhead {
 public:
  explicit DrawsAhead(const RandomGenerator& random) {
    Fill(static_cast<uint32_t>(random.RandomState));
  }

  // The state of the next draw.
  uint32_t Next() {
    if (at_ == Count) Fill(ahead_[Count - 1]);
    return ahead_[at_++];
  }

  // The generator's state after the draws given.
  int32_t State() const { return static_cast<int32_t>(at_ == 0 ? before_ : ahead_[at_ - 1]); }

 private:
  static constexpr int Count = 64;

  void Fill(uint32_t before) {
    static constexpr GeneratorStep One{};
    static constexpr GeneratorStep Four = One.Then(One).Then(One.Then(One));
    before_ = before;
    uint32_t x0 = One(before), x1 = One(x0), x2 = One(x1), x3 = One(x2);
    for (int i = 0; i < Count; i += 4) {
      ahead_[i] = x0;
      ahead_[i + 1] = x1;
      ahead_[i + 2] = x2;
      ahead_[i + 3] = x3;
      x0 = Four(x0);
      x1 = Four(x1);
      x2 = Four(x2);
      x3 = Four(x3);
    }
    at_ = 0;
  }

  std::array<uint32_t, Count> ahead_;
  uint32_t before_ = 0;
  int at_ = 0;
};
