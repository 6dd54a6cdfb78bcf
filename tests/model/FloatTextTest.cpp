// The writer's number text against an output stream's default format, which it must equal
// byte for byte: on the values where formats go wrong (signed zeros, denormals, exponent
// thresholds, exact rounding ties, the largest floats, NaN and infinities), on floats next to
// every kind of rounding tie, and on random floats; and equal codes exactly for equal texts.
#include "model/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

namespace
{
std::string writtenText(float value)
{
    char text[float_text::MAX_LENGTH];
    return std::string(text, float_text::writeFloat(text, value));
}

class StreamText
{
public:
    StreamText() { stream.imbue(std::locale::classic()); }
    std::string operator()(float value)
    {
        stream.str("");
        stream << value;
        return stream.str();
    }

private:
    std::ostringstream stream;
};

float fromBits(std::uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
}  // namespace

TEST(FloatText, EdgesOfTheFormatAsTheStreamWritesThem)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const float largest = std::numeric_limits<float>::max();
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.5f, "0.5"},
        {-0.333333343f, "-0.333333"},
        {1e-5f, "1e-05"},
        {1e-4f, "0.0001"},
        {0.000123456f, "0.000123456"},
        {123456.0f, "123456"},
        {123456.5f, "123456"},  // an exact tie goes to the even digit
        {123457.5f, "123458"},
        {1234565.0f, "1.23456e+06"},
        {999999.0f, "999999"},
        {999999.5f, "1e+06"},  // rounds into the next decade
        {1e6f, "1e+06"},
        {1.23456789e7f, "1.23457e+07"},
        {largest, "3.40282e+38"},
        {-largest, "-3.40282e+38"},
        {std::numeric_limits<float>::min(), "1.17549e-38"},
        {std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
        {-std::numeric_limits<float>::denorm_min(), "-1.4013e-45"},
        {fromBits(0x007FFFFF), "1.17549e-38"},  // largest denormal
        {1e-40f, "9.99995e-41"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
        {fromBits(0x7F800001), "nan"},  // a signalling NaN with another payload
    };
    StreamText stream;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stream(c.value), c.text);
        EXPECT_EQ(writtenText(c.value), c.text);
    }
}

TEST(FloatText, FloatsBesideRoundingTiesAndDecadesAsTheStreamWritesThem)
{
    // For six digits d and a decimal exponent, the tie (d + 0.5) 10^(e - 5) and the decade
    // boundary 10^e, with the floats nearest them on both sides.
    std::mt19937 random(7);
    StreamText stream;
    int mismatches = 0;
    for (int e = -45; e <= 38 && mismatches < 10; ++e)
    {
        for (int trial = 0; trial < 200; ++trial)
        {
            const double digits = 100000 + static_cast<double>(random() % 900000);
            const double targets[] = {(digits + 0.5) * std::pow(10.0, e - 5), std::pow(10.0, e)};
            for (const double target : targets)
            {
                float value = static_cast<float>(target);
                for (int step = 0; step < 3; ++step)
                {
                    for (const float v : {value, -value})
                        if (writtenText(v) != stream(v) && ++mismatches <= 10)
                            ADD_FAILURE() << std::hexfloat << v << ": " << writtenText(v)
                                          << " instead of " << stream(v);
                    value = std::nextafter(value, step == 0 ? 0.0f : 1e38f);
                }
            }
        }
    }
}

TEST(FloatText, RandomFloatsAsTheStreamWritesThemWithOneCodePerText)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> ordinary(-1000.0f, 1000.0f);
    StreamText stream;
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i)
    {
        const float value =
            i % 2 == 0 ? fromBits(static_cast<std::uint32_t>(random())) : ordinary(random);
        const std::string expected = stream(value);
        if (writtenText(value) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << value << ": " << writtenText(value) << " instead of "
                          << expected;

        // A neighbour shares the code exactly when it shares the text.
        const float neighbour = std::nextafter(value, i % 4 < 2 ? 1e38f : -1e38f);
        const bool sameText = stream(neighbour) == expected;
        const bool sameCode = float_text::textCode(neighbour) == float_text::textCode(value);
        if (sameText != sameCode && ++mismatches <= 10)
            ADD_FAILURE() << std::hexfloat << value << " and " << neighbour
                          << ": codes disagree with texts";
    }
}
