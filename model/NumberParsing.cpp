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
#include <string>
#include <system_error>

namespace
{

// isspace in the "C" locale, which is the locale atof and stoi run in here.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

float parseRealWithStrtod(std::string_view text)
{
    // The copy ends at the view's end; a NUL inside it ends the number as it would end
    // atof's reading of the same bytes.
    const std::string copy(text);
    const int savedErrno = errno;
    const double value = std::strtod(copy.c_str(), nullptr);
    errno = savedErrno;
    return static_cast<float>(value);
}

} // namespace

float parseReal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    // Only a digit or a point may start the fast path: anything else is inf, nan, a second
    // sign (atof reads "+-1" as 0, from_chars would read "-1") or no number at all.
    if (i >= text.size() || !(isDigit(text[i]) || text[i] == '.'))
        return parseRealWithStrtod(text);
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return parseRealWithStrtod(text);

    double value = 0.0;
    const char* first = text.data() + i;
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
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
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
