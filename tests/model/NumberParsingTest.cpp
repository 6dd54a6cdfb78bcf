// parseReal and parseIndex against the conversions they stand in for: atof narrowed to
// float and stoi. Floats are compared by bit pattern (so -0 and 0 differ), NaN as NaN.
#include "model/NumberParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace
{

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The view is taken of the whole string (NUL bytes included); atof stops at the first NUL.
void expectSameAsAtof(const std::string& token)
{
    const float expected = static_cast<float>(std::atof(token.c_str()));
    const float actual = parseReal(token);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << "token \"" << token << "\"";
    else
        EXPECT_EQ(bitsOf(actual), bitsOf(expected))
            << "token \"" << token << "\": " << actual << " instead of " << expected;
}

}  // namespace

TEST(NumberParsing, RealsMatchAtofOnAwkwardTokens)
{
    // A table grouped by kind reads better than one token a line.
    // clang-format off
    const std::string tokens[] = {
        "", "0", "-0", "+0", "1", "+1.5", "-1.5", "  \t42", "\v\f\r\n7", "1.", ".5", "-.5", ".",
        "-.", "+", "-", "+-1", "-+1", "- 1", "1e3", "1E3", "1e+3", "1e-3", "1e", "1e+", "1e-",
        "1.5e3x", "3\r", "12abc", "0x1p3", "0X1P-2", "-0x1.8p1", "0x", "0xg", "00x1p3", "0x.8",
        "inf", "-inf", "INF", "Infinity", "-infinity", "infin", "nan", "NaN", "-nan",
        "nan(123)", "nan(abc", "nanx", "1e39", "-1e39", "1e309", "-1e309", "1e-46", "1e-50",
        "1e-400", "3.4028235e38", "3.4028236e38", "3.40282357e38", "1.17549435e-38",
        "1.4e-45", "7e-46", "0.000000000000000000000000000000000000000000001",
        "1.00000005960464477539062500000000000000000000000000000001",  // just above a tie
        "1.000000059604644775390625",                                 // a tie, to even
        "1.0000000596046447753906249999999",                          // just below
        "16777217", "33554435", "0.1", "0.2", "0.3", "123456789012345678901234567890",
        "000000000000000000000000000001.5", "9007199254740993", "4.9406564584124654e-324",
        "2.4703282292062327e-324", "1e-1000000", "1e1000000", "1,5", "1_000", "٣",
        std::string("1.5\0" "9", 5), std::string("\0" "1", 2),
    };
    // clang-format on
    for (const std::string& token : tokens)
        expectSameAsAtof(token);
}

// parseRealToken reads digits a word at a time, past the token's end: whatever follows (here
// digits, the worst case) must not change the value or where the token ends.
void expectTokenSameAsParseReal(const std::string& token)
{
    if (token.empty() || token[0] == ' ' || token.find(' ') != std::string::npos)
        return;
    for (const char* after : {"", " 9", "123456789012345678"})
    {
        const std::string text = token + after + std::string(READ_PADDING, '7');
        float value = -1.0f;
        const char* end =
            parseRealToken(text.data(), text.data() + token.size() + std::strlen(after), value);
        const float expected = parseReal(token + (after[0] == ' ' ? "" : after));
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value)) << token;
        else
            EXPECT_EQ(bitsOf(value), bitsOf(expected)) << "token \"" << token << after << "\"";
        EXPECT_EQ(end - text.data(),
                  static_cast<long>(token.size() + (after[0] == ' ' ? 0 : std::strlen(after))));
    }
}

TEST(NumberParsing, TokensReadInPlaceMatchParseReal)
{
    const std::string tokens[] = {
        "0",
        "-0",
        "1",
        "-4.99988",
        "0.194948",
        "12345678",
        "123456789",
        "1234567.1234567",
        "1234567.12345678",
        "0.00000001",
        ".5",
        "5.",
        ".",
        "-.",
        "-",
        "1e5",
        "1.5e-3",
        "1e",
        "1e+",
        "1e-",
        "1E22",
        "1e23",
        "1.5e-21",
        "1.5e-22",
        "1e05x",
        "5e-5e5",
        "1e-005",
        "0.00139696",
        "-8.82879e-05",
        "1234567.",
        "1234567.8",
        "0.1234567",
        "-0.194948",
        "12345678.5",
        "1.5x",
        "0.000000000000001",
        "1234567.123456789",
        "-0x1p3",
        "+2",
        "nan",
        "3\r",
        "7abc",
        "99999999999999999999.5",
    };
    for (const std::string& token : tokens)
        expectTokenSameAsParseReal(token);
    std::mt19937_64 random(7);
    const char alphabet[] = "0123456789.-e";
    for (int i = 0; i < 100000 && !HasFailure(); ++i)
    {
        std::string token;
        const int length = 1 + static_cast<int>(random() % 20);
        for (int k = 0; k < length; ++k)
            token += alphabet[random() % (sizeof alphabet - 1)];
        expectTokenSameAsParseReal(token);
    }
}

// Short decimals, the exporters' spelling, take a path that multiplies by an inverse power
// of ten and divides only near a float rounding boundary: every such spelling must still
// narrow exactly as atof's value does. Fractions run to 16 digits (leading zeros of small
// values fill the first word) and short exponents follow some, on both sides of the limits
// of that path.
TEST(NumberParsing, ShortDecimalsReadInPlaceMatchAtof)
{
    std::mt19937_64 random(11);
    char text[64];
    const char* const exponentForms[] = {"e", "E", "e+", "e-"};
    for (int i = 0; i < 2000000; ++i)
    {
        const int integerDigits = static_cast<int>(random() % 8);
        const int fractionDigits = static_cast<int>(random() % (i % 2 == 0 ? 8 : 17));
        unsigned long long integer = 0;
        for (int k = 0; k < integerDigits; ++k)
            integer = integer * 10 + random() % 10;
        int length = std::snprintf(text, sizeof text, "%s%llu", random() % 2 ? "-" : "", integer);
        if (fractionDigits > 0)
        {
            text[length++] = '.';
            for (int k = 0; k < fractionDigits; ++k)
                text[length++] =
                    static_cast<char>('0' + (k < 6 && random() % 3 == 0 ? 0 : random() % 10));
        }
        if (random() % 4 == 0)
            length +=
                std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                              "%s%0*d", exponentForms[random() % 4],
                              static_cast<int>(1 + random() % 3), static_cast<int>(random() % 40));
        std::memset(text + length, ' ', READ_PADDING);
        float value = 0.0f;
        const char* end = parseRealToken(text, text + length, value);
        text[length] = '\0';
        const float expected = static_cast<float>(std::atof(text));
        if (bitsOf(value) != bitsOf(expected) || end != text + length)
        {
            ADD_FAILURE() << text << ": " << value << " instead of " << expected;
            return;
        }
    }
}

TEST(NumberParsing, RealsMatchAtofOnRandomTokens)
{
    // Decimal spellings of random doubles and floats at many precisions and exponents,
    // and random strings over the characters a number is made of.
    std::mt19937_64 random(20261222);
    char text[64];
    for (int i = 0; i < 200000; ++i)
    {
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const int digits = 1 + static_cast<int>(random() % 20);
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        expectSameAsAtof(text);
        const float single = static_cast<float>(value * 1e-300 * 1e290);
        std::snprintf(text, sizeof text, "%.*e", digits, static_cast<double>(single));
        expectSameAsAtof(text);
        if (HasFailure())
            return;
    }
    const char alphabet[] = "0123456789.eE+-x ipnfa";
    for (int i = 0; i < 200000; ++i)
    {
        std::string token;
        const int length = static_cast<int>(random() % 12);
        for (int k = 0; k < length; ++k)
            token += alphabet[random() % (sizeof alphabet - 1)];
        expectSameAsAtof(token);
        if (HasFailure())
            return;
    }
}

TEST(NumberParsing, IndicesMatchStoi)
{
    const std::string tokens[] = {
        "1",
        "42",
        "-1",
        "+7",
        "  12",
        "\t-3",
        "12\r",
        "3/4",
        "7abc",
        "007",
        "-0",
        "+0",
        "2147483647",
        "-2147483648",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "-99999999999999999999",
        "000000000000000000002",
        "",
        " ",
        "+",
        "-",
        "+-1",
        "abc",
        "#",
        "- 1",
        "/3",
        "1e5",
        std::string("5\0"
                    "1",
                    3),
    };
    for (const std::string& token : tokens)
    {
        SCOPED_TRACE("token \"" + token + "\"");
        int expected = 0;
        IndexParse expectedResult = IndexParse::Ok;
        try
        {
            expected = std::stoi(token.c_str());
        }
        catch (const std::invalid_argument&)
        {
            expectedResult = IndexParse::NotANumber;
        }
        catch (const std::out_of_range&)
        {
            expectedResult = IndexParse::OutOfRange;
        }
        int value = -12345;
        EXPECT_EQ(parseIndex(token, value), expectedResult);
        if (expectedResult == IndexParse::Ok)
        {
            EXPECT_EQ(value, expected);
        }
    }
}
