// Random numbers: re-seed, and an integer in [0, n).
#pragma once

#include <cstdint>
#include <random>

namespace rv {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void reseed(uint32_t seed) = 0;
  // An integer in [0, n); 0 when n <= 0.
  virtual int next(int n) = 0;
};

class DefaultRandom : public RandomSource {
 public:
  explicit DefaultRandom(uint32_t seed = 1) : gen_(seed) {}
  void reseed(uint32_t seed) override { gen_.seed(seed); }
  int next(int n) override {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(gen_);
  }

 private:
  std::mt19937 gen_;
};

}  // namespace rv
