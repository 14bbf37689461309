#pragma once

#include <cstdint>

// The shared linear congruential generator. Every draw first advances the state,
// RandomState := RandomState * 134775813 + 1 (mod 2^32), then derives its result
// from the new state taken as unsigned. The order of draws is part of the
// program's behaviour: the same state, material and parameters give the same rules.
struct RandomGenerator {
  int32_t RandomState = 0;

  // floor(state * n / 2^32): a value in 0..n-1, for n >= 1.
  int32_t RandomInt(int32_t n) {
    Advance();
    return static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(RandomState)) *
                                 static_cast<uint64_t>(static_cast<uint32_t>(n))) >>
                                32);
  }

  // state / 2^32: a value in [0, 1).
  double RandomReal() {
    Advance();
    return static_cast<double>(static_cast<uint32_t>(RandomState)) * (1.0 / 4294967296.0);
  }

 private:
  void Advance() {
    RandomState = static_cast<int32_t>(static_cast<uint32_t>(RandomState) * 134775813u + 1u);
  }
};
