// Number conversions of the readers. The common decimal spelling goes through
// std::from_chars to double (correctly rounded, like glibc's strtod) and is then narrowed to
// float, which rounds exactly as atof's double does on its way into a float; parsing
// straight to float would round twice differently in rare cases. Every spelling that
// from_chars reads differently from strtod (a '+', hexadecimal, inf and nan, values out of
// double's range) goes to strtod itself on a terminated copy.
#include "model/NumberParsing.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace
{

// isspace in the "C" locale, which is the locale atof and stoi run in here.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Advances i past leading blanks and one sign, as atof and stoi skip them; true for a minus.
bool skipBlanksAndSign(std::string_view text, std::size_t& i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return text[i++] == '-';
    return false;
}

float parseRealWithStrtod(std::string_view text)
{
    // The "C" locale's reading whatever locale the program has set: under one with a decimal
    // comma, strtod itself would stop at the point. Created once, never freed (it lives as
    // long as the process); strtod_l falls back to the global locale only if it cannot be.
    static const locale_t C_LOCALE = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The copy ends at the view's end; a NUL inside it ends the number as it would end
    // atof's reading of the same bytes.
    const std::string copy(text);
    const int savedErrno = errno;
    const double value = C_LOCALE != locale_t(0) ? strtod_l(copy.c_str(), nullptr, C_LOCALE)
                                                 : std::strtod(copy.c_str(), nullptr);
    errno = savedErrno;
    return static_cast<float>(value);
}

// Clinger's fast path: a decimal whose digits make an integer w <= 2^53 and whose power of
// ten e has |e| <= 22 is w * 10^e or w / 10^-e with both operands exact in double, so the
// one rounding of that operation is the correctly rounded result, the one strtod gives.
// Exporters' six-digit values always take it. Reads from p (after any sign) and leaves p
// after the number; false when the number needs the full conversion.
bool parseSimpleDecimal(const char*& p, const char* end, double& value)
{
    static const double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Unsigned arithmetic: more than 19 digits wrap, harmlessly, and are then refused.
    std::uint64_t mantissa = 0;
    int significant = 0;
    int scale = 0;
    const char* const first = p;
    for (; p != end && isDigit(*p); ++p)
    {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        significant += (mantissa != 0 || digit != 0);
        mantissa = mantissa * 10 + digit;
    }
    bool anyDigit = p != first;
    if (p != end && *p == '.')
    {
        const char* const fraction = ++p;
        for (; p != end && isDigit(*p); ++p)
        {
            const unsigned digit = static_cast<unsigned>(*p - '0');
            significant += (mantissa != 0 || digit != 0);
            mantissa = mantissa * 10 + digit;
        }
        scale = -static_cast<int>(p - fraction);
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit || significant > 19 || scale < -400)
        return false;
    if (p != end && (*p == 'e' || *p == 'E'))
    {
        // An exponent counts only with at least one digit: "1e" and "1e+" are 1.
        const char* q = p + 1;
        bool negative = false;
        if (q != end && (*q == '+' || *q == '-'))
        {
            negative = *q == '-';
            ++q;
        }
        if (q != end && isDigit(*q))
        {
            int exponent = 0;
            for (; q != end && isDigit(*q); ++q)
            {
                if (exponent > 100000)
                    return false;
                exponent = exponent * 10 + (*q - '0');
            }
            scale += negative ? -exponent : exponent;
            p = q;
        }
    }
    if (mantissa > (std::uint64_t(1) << 53))
        return false;
    const double w = static_cast<double>(mantissa);
    if (mantissa == 0)
        value = 0.0;
    else if (scale >= 0 && scale <= 22)
        value = w * POWERS[scale];
    else if (scale < 0 && scale >= -22)
        value = w / POWERS[-scale];
    else
        return false;
    return true;
}

// Where a space-delimited token that begins at p ends.
const char* tokenEnd(const char* p, const char* end)
{
    while (p != end && *p != ' ')
        ++p;
    return p;
}

}  // namespace

float parseReal(std::string_view text)
{
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    // Only a digit or a point may start the fast path: anything else is inf, nan, a second
    // sign (atof reads "+-1" as 0, from_chars would read "-1") or no number at all.
    if (i >= text.size() || !(isDigit(text[i]) || text[i] == '.'))
        return parseRealWithStrtod(text);
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return parseRealWithStrtod(text);

    double value = 0.0;
    const char* first = text.data() + i;
    const char* simple = first;
    if (parseSimpleDecimal(simple, text.data() + text.size(), value))
        return static_cast<float>(negative ? -value : value);
    const std::from_chars_result result =
        std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;  // a lone "." or "-.e1": no conversion, and atof's 0 is unsigned then
    if (result.ec != std::errc())
        return parseRealWithStrtod(text);  // out of range: strtod's HUGE_VAL or denormal
    return static_cast<float>(negative ? -value : value);
}

IndexParse parseIndex(std::string_view text, int& value)
{
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    if (i >= text.size() || !isDigit(text[i]))
        return IndexParse::NotANumber;
    // Magnitudes are collected up to just past INT_MAX + 1 and then stop growing, so that a
    // run of a thousand digits neither overflows nor wraps into range.
    constexpr std::int64_t LIMIT = static_cast<std::int64_t>(INT_MAX) + 2;
    std::int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
    {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > LIMIT)
            magnitude = LIMIT;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return IndexParse::OutOfRange;
    value = static_cast<int>(signedValue);
    return IndexParse::Ok;
}

namespace
{

const char* parseRealTokenFully(const char* p, const char* end, float& value)
{
    const char* const last = tokenEnd(p, end);
    value = parseReal(std::string_view(p, static_cast<std::size_t>(last - p)));
    return last;
}

}  // namespace

const char* parseRealTokenSlowly(const char* p, const char* end, float& value)
{
    // A plain decimal of at most 7 integer and 15 digits in all: its mantissa is exact, and
    // dividedByPowerOfTen gives the value strtod gives. A number never holds a space, so it
    // is read without first finding the token's end; anything else (a '+', blanks,
    // exponents, hexadecimal, inf, nan, long digit runs) takes the full conversion.
    static constexpr std::uint64_t SCALES[] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    if (q == end || !((*q >= '0' && *q <= '9') || *q == '.') ||
        (*q == '0' && q + 1 != end && (q[1] == 'x' || q[1] == 'X')))
        return parseRealTokenFully(p, end, value);
    const std::uint64_t integerWord = loadDigitWord(q);
    const unsigned integerDigits =
        leadingDigitCount(integerWord, static_cast<std::size_t>(end - q));
    if (integerDigits == 8)
        return parseRealTokenFully(p, end, value);
    std::uint64_t mantissa =
        integerDigits == 0 ? 0 : leadingDigitsValue(integerWord, integerDigits);
    q += integerDigits;
    unsigned fractionDigits = 0;
    if (q != end && *q == '.')
    {
        ++q;
        const std::uint64_t fractionWord = loadDigitWord(q);
        fractionDigits = leadingDigitCount(fractionWord, static_cast<std::size_t>(end - q));
        if (fractionDigits > 0)
            mantissa = mantissa * SCALES[fractionDigits] +
                       leadingDigitsValue(fractionWord, fractionDigits);
        q += fractionDigits;
        if (fractionDigits == 8)
        {
            // The leading zeros of a small value ("0.00139696") run past the first word.
            const std::uint64_t moreWord = loadDigitWord(q);
            const unsigned more = leadingDigitCount(moreWord, static_cast<std::size_t>(end - q));
            if (integerDigits + fractionDigits + more > 15)
                return parseRealTokenFully(p, end, value);
            if (more > 0)
                mantissa = mantissa * SCALES[more] + leadingDigitsValue(moreWord, more);
            q += more;
            fractionDigits += more;
        }
    }
    if (integerDigits + fractionDigits == 0 || (q != end && (*q == 'e' || *q == 'E')))
        return parseRealTokenFully(p, end, value);
    const double number =
        numberParsingDetail::dividedByPowerOfTen(static_cast<double>(mantissa), fractionDigits);
    value = static_cast<float>(negative ? -number : number);
    while (q != end && *q != ' ')
        ++q;
    return q;
}
