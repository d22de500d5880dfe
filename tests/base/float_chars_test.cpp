// The portable shortest-float writer (the web build's) against shortestText, which is std::to_chars on this
// host: the two must match byte for byte, so the settings file and the log read the same on every host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "base/FloatChars.h"

using namespace lantai;

namespace {

template <typename F>
void expectSame(F v) {
  for (FloatForm form : {FloatForm::General, FloatForm::Fixed})
    ASSERT_EQ(shortestTextPortable(v, form), shortestText(v, form))
        << "value " << static_cast<double>(v) << " form " << static_cast<int>(form);
}

}  // namespace

TEST(ShortestFloat, EdgeValuesMatchToChars) {
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            0.1,
                            0.3,
                            1.5,
                            100.0,
                            1e15,
                            1e16,
                            1e21,
                            1e22,
                            1e23,
                            123456789012345680.0,
                            5e-324,
                            2.2250738585072014e-308,
                            std::numeric_limits<double>::max(),
                            9007199254740993.0,
                            0.000001,
                            1e-5,
                            1.25e-7,
                            4.35,
                            2.0 / 3.0,
                            1.0 / 3.0,
                            12.0,
                            0.5,
                            1024.0,
                            9.5367431640625e-07,
                            8.0,
                            16.0,
                            1e100,
                            7.0e-10,
                            2.5,
                            5e-5};
  for (double d : doubles) expectSame(d);
  const float floats[] = {0.0f,          -0.0f,           1.0f,   0.1f, 0.3f,       16777216.0f,
                          3.4028235e38f, 1.17549435e-38f, 1e-45f, 0.2f, 33.333332f, 1e10f,
                          1.5e-6f,       2.0f / 3.0f,     0.75f,  8.0f};
  for (float f : floats) expectSame(f);
}

TEST(ShortestFloat, RandomBitPatternsAndPowersOfTwoMatchToChars) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) expectSame(d);
    uint32_t fbits = static_cast<uint32_t>(bits >> 17);
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (std::isfinite(f)) expectSame(f);
  }
  // Ordinary magnitudes, where the app's values live (sizes, offsets, fractions of a page).
  std::uniform_real_distribution<double> ordinary(-5000.0, 5000.0);
  for (int i = 0; i < 20000; ++i) {
    double d = ordinary(rng);
    expectSame(d);
    expectSame(static_cast<float>(d));
  }
  // The rounding interval is lopsided at powers of two.
  for (int e = -1074; e <= 1023; ++e) expectSame(std::ldexp(1.0, e));
  for (int e = -149; e <= 127; ++e) expectSame(std::ldexp(1.0f, e));
}
