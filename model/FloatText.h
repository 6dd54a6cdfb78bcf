// FloatText: a float as the text an output stream gives it by default, that is general
// notation with 6 significant digits, like printf's %g (0.5, 1, -0.333333, 1e-05,
// 1.23457e+06, -0, inf, -nan), byte for byte and whatever the process's locale.
// The text is reached in two steps: textCode gives a 32-bit code that two floats share
// exactly when their texts are equal, so that values can be compared and hashed by their
// text without building it, and writeText spells a code out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace float_text
{
constexpr std::size_t MAX_LENGTH = 12;  // "-1.23457e+38"

std::uint32_t textCode(float value);
// Writes the text of a code from textCode at out, which has room for MAX_LENGTH bytes, and
// returns the end of the text.
char* writeText(char* out, std::uint32_t code);
inline char* writeFloat(char* out, float value)
{
    return writeText(out, textCode(value));
}
}  // namespace float_text
