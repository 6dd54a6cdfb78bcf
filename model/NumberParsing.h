// The two number conversions of the OBJ and MTL readers, on views, without copies:
// parseReal gives exactly what atof gives narrowed to float, parseIndex what stoi gives.
// Both skip leading white space (" \t\n\v\f\r") and ignore whatever follows the number.
// A real number goes through the first of these tiers that can read it exactly:
//   1. parseRealToken, inline: a plain decimal of at most 7 integer and 15 digits in all,
//      read a word at a time, multiplied by the inverse power of ten (divided only near a
//      float rounding boundary); every coordinate an exporter writes at 6 digits without an
//      exponent, "0.00139696" included;
//   2. parseSimpleDecimal: Clinger's fast path, up to 19 digits and exponents to 10^22;
//   3. std::from_chars to double: every other decimal within double's range;
//   4. strtod_l in the "C" locale: hexadecimal, inf and nan, a '+', out-of-range values.
// Each tier gives the correctly rounded double that strtod gives, narrowed to float once.
#pragma once

#include "model/Digits.h"

#include <cstdint>
#include <cstring>
#include <string_view>

// atof(text) narrowed to float: decimal and hexadecimal forms, "inf", "infinity", "nan" and
// "nan(...)" in any case, an optional sign; no number at all gives 0. Out-of-range values
// give what strtod gives (HUGE_VAL, a denormal or zero), narrowed.
float parseReal(std::string_view text);

// parseReal of the space-delimited token that begins at p (p must not be a space nor end),
// read in place; returns where the token ends (a space or end). At least READ_PADDING bytes
// after end must be readable (their content does not matter): digits are read a word at a
// time. Inline, since the reader calls it for every coordinate of a file.
constexpr int READ_PADDING = 8;
inline const char* parseRealToken(const char* p, const char* end, float& value);

// parseRealToken for everything but short plain decimals.
const char* parseRealTokenSlowly(const char* p, const char* end, float& value);

// stoi(text) in base 10: optional white space, an optional sign and at least one digit.
enum class IndexParse
{
    Ok,
    NotANumber,  // no digits where the number should begin
    OutOfRange,  // outside the 32-bit signed range
};
IndexParse parseIndex(std::string_view text, int& value);

inline const char* parseRealToken(const char* p, const char* end, float& value)
{
    // A plain decimal of at most 7 integer and 15 digits in all: its mantissa is exact, and one
    // division by an exact power of ten gives the correctly rounded value, as strtod does
    // (Clinger's fast path); that value narrowed to float is the result. A number never holds a
    // space, so it is read without first finding the token's end; anything else (a '+', blanks,
    // exponents, hexadecimal, inf, nan, long digit runs) takes the full conversion.
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr double INVERSES[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    static constexpr std::uint64_t SCALES[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    if (q == end || !((*q >= '0' && *q <= '9') || *q == '.') ||
        (*q == '0' && q + 1 != end && (q[1] == 'x' || q[1] == 'X')))
        return parseRealTokenSlowly(p, end, value);
    const std::uint64_t integerWord = loadDigitWord(q);
    unsigned integerDigits = leadingDigitCount(integerWord);
    if (integerDigits > static_cast<unsigned>(end - q))
        integerDigits = static_cast<unsigned>(end - q);
    if (integerDigits == 8)
        return parseRealTokenSlowly(p, end, value);
    std::uint64_t mantissa =
        integerDigits == 0 ? 0 : leadingDigitsValue(integerWord, integerDigits);
    q += integerDigits;
    unsigned fractionDigits = 0;
    if (q != end && *q == '.')
    {
        ++q;
        const std::uint64_t fractionWord = loadDigitWord(q);
        fractionDigits = leadingDigitCount(fractionWord);
        if (fractionDigits > static_cast<unsigned>(end - q))
            fractionDigits = static_cast<unsigned>(end - q);
        if (fractionDigits > 0)
            mantissa = mantissa * SCALES[fractionDigits] +
                       leadingDigitsValue(fractionWord, fractionDigits);
        q += fractionDigits;
        if (fractionDigits == 8)
        {
            // The leading zeros of a small value ("0.00139696") run past the first word.
            const std::uint64_t moreWord = loadDigitWord(q);
            unsigned more = leadingDigitCount(moreWord);
            if (more > static_cast<unsigned>(end - q))
                more = static_cast<unsigned>(end - q);
            if (integerDigits + fractionDigits + more > 15)
                return parseRealTokenSlowly(p, end, value);
            if (more > 0)
                mantissa = mantissa * SCALES[more] + leadingDigitsValue(moreWord, more);
            q += more;
            fractionDigits += more;
        }
    }
    if (integerDigits + fractionDigits == 0 || (q != end && (*q == 'e' || *q == 'E')))
        return parseRealTokenSlowly(p, end, value);
    // Multiplying by the rounded inverse power is within 2 ulps of the correctly rounded
    // quotient, and both narrow to the same float unless a float rounding boundary (halfway
    // between two floats) lies that close; only then is the slow division needed.
    const double w = static_cast<double>(mantissa);
    double number = w * INVERSES[fractionDigits];
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    const std::uint64_t dropped = bits & ((std::uint64_t(1) << 29) - 1);  // below float's bits
    if (dropped - ((std::uint64_t(1) << 28) - 4) <= 8)
        number = w / POWERS[fractionDigits];
    value = static_cast<float>(negative ? -number : number);
    while (q != end && *q != ' ')
        ++q;
    return q;
}
