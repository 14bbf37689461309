#pragma once

#include <cstdint>

// The shared linear congruential generator. Every draw first advances the state,
// RandomState := RandomState * 134775813 + 1 (mod 2^32), then derives its result
// from the new state taken as unsigned. The order of draws is part of the
// program's behaviour: the same state, material and parameters give the same rules.
struct RandomGenerator {
  int32_t RandomState = 0;

  // The step every draw makes first.
  static constexpr uint32_t Multiplier = 134775813u;
  static constexpr uint32_t Increment = 1u;

  // floor(state * n / 2^32): a value in 0..n-1, for n >= 1.
  int32_t RandomInt(int32_t n) {
    Advance();
    return IntOf(static_cast<uint32_t>(RandomState), n);
  }

  // state / 2^32: a value in [0, 1).
  double RandomReal() {
    Advance();
    return RealOf(static_cast<uint32_t>(RandomState));
  }

  // What RandomInt(n) and RandomReal() give when their step leaves `state`.
  static int32_t IntOf(uint32_t state, int32_t n) {
    return static_cast<int32_t>(
        (static_cast<uint64_t>(state) * static_cast<uint64_t>(static_cast<uint32_t>(n))) >> 32);
  }
  static double RealOf(uint32_t state) { return static_cast<double>(state) * (1.0 / 4294967296.0); }

  // The states whose real draw lies below x are those below the number
  // returned (0 to 2^32): x 2^32 is exact, and a whole number lies below it
  // when it lies below its ceiling.
  static uint64_t StatesBelow(double x) {
    const double limit = x * 4294967296.0;
    if (!(limit > 0)) return 0;  // NaN too
    if (limit >= 4294967296.0) return uint64_t{1} << 32;
    const auto whole = static_cast<uint64_t>(limit);
    return whole + (static_cast<double>(whole) < limit ? 1 : 0);
  }

 private:
  void Advance() {
    RandomState = static_cast<int32_t>(static_cast<uint32_t>(RandomState) * Multiplier + Increment);
  }
};
