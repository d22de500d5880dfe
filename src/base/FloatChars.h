#pragma once
// Shortest round-trip text of a float or double, exactly as std::to_chars writes it (its general form, or
// fixed notation). The web toolchain's libc++ has no floating-point to_chars: there the portable version
// runs, which finds the shortest digits through printf and strtod; elsewhere it is std::to_chars itself.
#include <string>

namespace lantai {

enum class FloatForm { General, Fixed };

std::string shortestText(double v, FloatForm form = FloatForm::General);
std::string shortestText(float v, FloatForm form = FloatForm::General);

// The portable version (finite values only), built everywhere so the tests compare it with std::to_chars.
std::string shortestTextPortable(double v, FloatForm form = FloatForm::General);
std::string shortestTextPortable(float v, FloatForm form = FloatForm::General);

}  // namespace lantai
