// libFuzzer target for the readers' number conversions, against the C library they stand in
// for: parseReal and parseRealToken must give exactly what atof gives narrowed to float (bit
// for bit, any NaN for a NaN), parseIndex what stoi gives or the error stoi throws. The
// in-place token reader is handed exactly its promised padding after the end, so that ASan
// sees any read beyond it, and the padding holds digits, so that reading it changes results.
// Besides the bytes themselves, the first four bytes as a float pick decimals next to a float
// rounding boundary, where a fast path is most likely to round the other way.
#include "model/NumberParsing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "fuzz_numbers: %s for %zu bytes: \"%.*s\"\n", what, text.size(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

bool sameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from 0
}

float atofOf(std::string_view text)
{
    const std::string copy(text);  // a NUL inside ends atof's reading, as it ends a view's
    return static_cast<float>(std::atof(copy.c_str()));
}

void checkReal(std::string_view text)
{
    if (!sameFloat(parseReal(text), atofOf(text)))
        fail("parseReal differs from atof", text);
}

void checkRealToken(std::string_view text)
{
    if (text.empty() || text[0] == ' ')
        return;
    const std::size_t tokenLength = std::min(text.find(' '), text.size());
    // Exactly the promised padding, on the heap where ASan guards what follows.
    std::unique_ptr<char[]> buffer(new char[text.size() + READ_PADDING]);
    std::memcpy(buffer.get(), text.data(), text.size());
    std::memset(buffer.get() + text.size(), '7', READ_PADDING);
    float value = 0.0f;
    const char* end = parseRealToken(buffer.get(), buffer.get() + text.size(), value);
    if (end != buffer.get() + tokenLength)
        fail("parseRealToken ends elsewhere than the token", text);
    if (!sameFloat(value, atofOf(text.substr(0, tokenLength))))
        fail("parseRealToken differs from atof", text);
}

void checkIndex(std::string_view text)
{
    int value = 0;
    const IndexParse result = parseIndex(text, value);
    try
    {
        const int expected = std::stoi(std::string(text));
        if (result != IndexParse::Ok || value != expected)
            fail("parseIndex differs from stoi", text);
    }
    catch (const std::invalid_argument&)
    {
        if (result != IndexParse::NotANumber)
            fail("parseIndex reads a number where stoi finds none", text);
    }
    catch (const std::out_of_range&)
    {
        if (result != IndexParse::OutOfRange)
            fail("parseIndex accepts what stoi finds out of range", text);
    }
}

// Where parsing to double and narrowing to float is hardest to shortcut: the midpoint between
// a float (from the first four bytes) and the next one, and its neighbours, written with every
// number of significant digits, in the forms exporters write.
void checkNearRoundingBoundaries(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return;
    float f;
    std::memcpy(&f, data, sizeof f);
    if (!std::isfinite(f))
        return;
    const float next = std::nextafter(f, INFINITY);
    const double midpoint = (static_cast<double>(f) + static_cast<double>(next)) / 2;
    const double around[] = {midpoint, std::nextafter(midpoint, 0.0),
                             std::nextafter(midpoint, INFINITY), static_cast<double>(f)};
    char text[400];
    for (const double value : around)
        for (int digits = 1; digits <= 17; ++digits)
        {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            checkReal(text);
            checkRealToken(text);
            std::snprintf(text, sizeof text, "%.*f", digits, value);
            checkReal(text);
            checkRealToken(text);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkReal(text);
    checkRealToken(text);
    checkIndex(text);
    checkNearRoundingBoundaries(data, size);
    return 0;
}
