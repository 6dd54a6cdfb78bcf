// The 6 significant digits are the value correctly rounded (ties to even, on the exact binary
// value), as printf rounds them. A float converts to a double exactly, and one multiplication
// by the nearest double to a power of ten scales it to [1e5, 1e6) within a relative error of
// 2^-52, that is 2.3e-10 at most: far from a rounding tie, rounding that product gives the
// right digits. Within 1e-6 of a tie (exact ties such as 123456.5 included) the digits come
// from std::to_chars, which rounds the exact value; that path is rare and slow.
#include "model/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace float_text
{
namespace
{
// Code layout: bits 0-19 the six digits as an integer (100000 to 999999), bits 20-27 the
// decimal exponent plus 64, bits 28-29 the kind, bit 31 the sign.
constexpr std::uint32_t DIGITS_MASK = 0xFFFFF;
constexpr int EXPONENT_SHIFT = 20;
constexpr int EXPONENT_BIAS = 64;
constexpr std::uint32_t KIND_MASK = 3u << 28;
constexpr std::uint32_t FINITE = 0;
constexpr std::uint32_t ZERO = 1u << 28;
constexpr std::uint32_t INFINITE = 2u << 28;
constexpr std::uint32_t NOT_A_NUMBER = 3u << 28;
constexpr std::uint32_t SIGN_BIT = 1u << 31;

// 10^k for k from MIN_POWER on, each the double nearest to it (as the compiler reads them).
constexpr int MIN_POWER = -34;
constexpr double POWERS_OF_TEN[] = {
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
    1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,
    1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,
    1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,
    1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,
};

constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324"
                               "25262728293031323334353637383940414243444546474849"
                               "50515253545556575859606162636465666768697071727374"
                               "75767778798081828384858687888990919293949596979899";

// The digits and decimal exponent of a positive finite value, rounded by the library:
// "d.ddddde-XX" read back.
void exactDigits(double magnitude, std::uint32_t& digits, int& exponent)
{
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 5).ptr;
    digits = static_cast<std::uint32_t>(text[0] - '0');
    for (int i = 2; i < 7; ++i)
        digits = digits * 10 + static_cast<std::uint32_t>(text[i] - '0');
    const char* exponentText = text + 8;  // past "e"; from_chars takes "-" but not "+"
    if (*exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, end, exponent);
}

char* copyDigits(char* out, const char* digits, int count)
{
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
}
}  // namespace

std::uint32_t textCode(float value)
{
    std::uint32_t floatBits = 0;
    std::memcpy(&floatBits, &value, sizeof floatBits);
    const std::uint32_t sign = floatBits & SIGN_BIT;  // the float's sign bit is bit 31 too
    const std::uint32_t magnitudeBits = floatBits & ~SIGN_BIT;
    if (magnitudeBits > 0x7F800000)
        return sign | NOT_A_NUMBER;  // any payload: the text is "nan" or "-nan"
    if (magnitudeBits == 0x7F800000)
        return sign | INFINITE;
    if (magnitudeBits == 0)
        return sign | ZERO;

    const double magnitude = std::fabs(static_cast<double>(value));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    // log10 of the magnitude lies in [b log10(2), (b + 1) log10(2)): the decimal exponent is
    // floor(b log10(2)) or the one above. 78913 / 2^18 is log10(2) to within 8e-7, close
    // enough for every b of a float; rounded down for negative products too.
    const int product = binaryExponent * 78913;
    int exponent = product >= 0 ? product >> 18 : -((-product + (1 << 18) - 1) >> 18);
    double scaled = magnitude * POWERS_OF_TEN[5 - exponent - MIN_POWER];
    if (scaled >= 1e6)
    {
        ++exponent;
        scaled = magnitude * POWERS_OF_TEN[5 - exponent - MIN_POWER];
    }
    const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));  // floor: > 0
    const double fraction = scaled - whole;
    std::uint32_t digits = 0;
    if (std::fabs(fraction - 0.5) < 1e-6 || scaled < 99999.0 || scaled >= 1e6)
    {
        exactDigits(magnitude, digits, exponent);
    }
    else
    {
        digits = static_cast<std::uint32_t>(whole) + (fraction > 0.5 ? 1 : 0);
        if (digits == 1000000)  // 999999.7 rounds up into the next decade
        {
            digits = 100000;
            ++exponent;
        }
        else if (digits < 100000)  // just below 1e5 by rounding error only
        {
            exactDigits(magnitude, digits, exponent);
        }
    }
    return sign | FINITE | static_cast<std::uint32_t>(exponent + EXPONENT_BIAS) << EXPONENT_SHIFT |
           digits;
}

char* writeText(char* out, std::uint32_t code)
{
    if (code & SIGN_BIT)
        *out++ = '-';
    switch (code & KIND_MASK)
    {
    case ZERO:
        *out++ = '0';
        return out;
    case INFINITE:
        return copyDigits(out, "inf", 3);
    case NOT_A_NUMBER:
        return copyDigits(out, "nan", 3);
    default:
        break;
    }
    const std::uint32_t value = code & DIGITS_MASK;
    const int exponent = static_cast<int>((code >> EXPONENT_SHIFT) & 0xFF) - EXPONENT_BIAS;
    char digits[6];
    std::memcpy(digits, DIGIT_PAIRS + 2 * (value / 10000), 2);
    std::memcpy(digits + 2, DIGIT_PAIRS + 2 * (value / 100 % 100), 2);
    std::memcpy(digits + 4, DIGIT_PAIRS + 2 * (value % 100), 2);
    int significant = 6;  // trailing zeros are dropped, as %g drops them
    while (significant > 1 && digits[significant - 1] == '0')
        --significant;

    if (exponent < -4 || exponent >= 6)
    {
        *out++ = digits[0];
        if (significant > 1)
        {
            *out++ = '.';
            out = copyDigits(out, digits + 1, significant - 1);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int size = std::abs(exponent);  // at most 45 for a float: two digits
        *out++ = static_cast<char>('0' + size / 10);
        *out++ = static_cast<char>('0' + size % 10);
        return out;
    }
    if (exponent >= 0)
    {
        const int integerDigits = exponent + 1;
        out = copyDigits(out, digits, integerDigits);
        if (significant > integerDigits)
        {
            *out++ = '.';
            out = copyDigits(out, digits + integerDigits, significant - integerDigits);
        }
        return out;
    }
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i)
        *out++ = '0';
    return copyDigits(out, digits, significant);
}
}  // namespace float_text
