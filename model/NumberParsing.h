// The two number conversions of the OBJ and MTL readers, on views, without copies:
// parseReal gives exactly what atof gives narrowed to float, parseIndex what stoi gives.
// Both skip leading white space (" \t\n\v\f\r") and ignore whatever follows the number.
// A real number goes through the first of these tiers that can read it exactly:
//   1. parseRealToken, inline: a plain decimal that one word holds from its first digit to
//      its end, multiplied by the inverse power of ten (divided only near a float rounding
//      boundary); nearly every coordinate an exporter writes at 6 digits; out of line, the
//      same for one of at most 7 integer and 15 digits in all, read a word at a time
//      ("0.00139696");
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

// parseRealToken for everything but the decimals that fit one word: longer plain decimals
// read a word at a time, the rest through parseReal.
const char* parseRealTokenSlowly(const char* p, const char* end, float& value);

// stoi(text) in base 10: optional white space, an optional sign and at least one digit.
enum class IndexParse
{
    Ok,
    NotANumber,  // no digits where the number should begin
    OutOfRange,  // outside the 32-bit signed range
};
IndexParse parseIndex(std::string_view text, int& value);

namespace numberParsingDetail
{
// w / 10^exponent (w < 2^53, exponent <= 15) as the correctly rounded double that strtod
// gives, or one that narrows to the same float. Both operands are exact, so the quotient is
// rounded once (Clinger's fast path). Multiplying by the rounded inverse power instead is
// within 2 ulps of it, and both narrow to the same float unless a float rounding boundary
// (halfway between two floats) lies that close; only then is the slow division needed.
inline double dividedByPowerOfTen(double w, unsigned exponent)
{
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr double INVERSES[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    const double number = w * INVERSES[exponent];
    std::uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    const std::uint64_t dropped = bits & ((std::uint64_t(1) << 29) - 1);  // below float's bits
    return dropped - ((std::uint64_t(1) << 28) - 4) <= 8 ? w / POWERS[exponent] : number;
}
}  // namespace numberParsingDetail

inline const char* parseRealToken(const char* p, const char* end, float& value)
{
    // Nearly every coordinate a file holds fits one word from its first digit on, the token's
    // end included ("-4.99988", "0.194948 ", "1 "): read from that word alone, the point
    // taken out, in one conversion. A decimal of at most 8 digits is exact, and one division
    // by an exact power of ten gives the correctly rounded value, as strtod does (Clinger's
    // fast path); that value narrowed to float is the result. Everything else, longer
    // decimals, exponents and text that is no plain decimal, is read out of line.
    const char* q = p;
    q += *q == '-';
    const std::uint64_t word = loadDigitWord(q);
    const std::size_t left = static_cast<std::size_t>(end - q);
    const unsigned point = leadingDigitCount(word, left);  // where the integer digits stop
    unsigned stop = point;                                 // where the number stops
    std::uint64_t digits = word;
    const bool fraction = point < 8 && point < left && q[point] == '.';
    if (fraction)
    {
        // The fraction's digits, as far as the word holds them (the zeros shifted in stop
        // them at its end), moved down one byte onto the point.
        stop = point + 1 + leadingDigitCount((word >> (8 * point)) >> 8);
        if (stop > left)
            stop = static_cast<unsigned>(left);
        const std::uint64_t below = (std::uint64_t(1) << (8 * point)) - 1;
        digits = (word & below) | ((word >> 8) & ~below);
    }
    const unsigned count = stop - fraction;
    if (count == 0 || (stop != left && q[stop] != ' '))
    {
        if (fraction && point == 1 && q[0] == '0')
        {
            // A small value, "0.0540811" or "0.00139696" (about one coordinate in six of
            // the meshes measured): its fraction alone, up to eight digits, is one word.
            const char* const first = q + 2;
            const std::uint64_t fractionWord = loadDigitWord(first);
            const unsigned fractionDigits =
                leadingDigitCount(fractionWord, static_cast<std::size_t>(end - first));
            const char* const last = first + fractionDigits;
            if (fractionDigits > 0 && (last == end || *last == ' '))
            {
                const double number = numberParsingDetail::dividedByPowerOfTen(
                    static_cast<double>(leadingDigitsValue(fractionWord, fractionDigits)),
                    fractionDigits);
                value = static_cast<float>(q != p ? -number : number);
                return last;
            }
        }
        return parseRealTokenSlowly(p, end, value);
    }
    const double number = numberParsingDetail::dividedByPowerOfTen(
        static_cast<double>(leadingDigitsValue(digits, count)), stop - point - fraction);
    value = static_cast<float>(q != p ? -number : number);
    return q + stop;
}
