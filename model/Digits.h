// Runs of decimal digits read eight bytes at a time, without a branch per digit: the
// reader's numbers are short and of varying length, and a loop that stops at the first
// non-digit mispredicts its exit on nearly every number. Little-endian only, as x86-64
// and AArch64 Linux are; the first character is the lowest byte of the word.
#pragma once

#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digit words assume little endian");

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The eight bytes at p; p + 8 must be readable.
inline std::uint64_t loadDigitWord(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// How many of the word's bytes, from the first on, are the digits '0' .. '9' (0 .. 8).
inline unsigned leadingDigitCount(std::uint64_t word)
{
    // Digits become 0 .. 9; a byte is no digit when its value is 10 or more, which adding
    // 0x76 to its low seven bits (never carrying out of the byte) or its own high bit shows.
    const std::uint64_t values = word ^ 0x3030303030303030ull;
    const std::uint64_t nonDigits =
        (((values & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | values) &
        0x8080808080808080ull;
    return nonDigits == 0 ? 8u : static_cast<unsigned>(__builtin_ctzll(nonDigits)) / 8u;
}

// The value of the word's first count digits, 1 <= count <= 8.
inline std::uint32_t leadingDigitsValue(std::uint64_t word, unsigned count)
{
    // Shifted so that the digits end at the top and zeros (leading zeros) fill below them,
    // then the eight digits are combined in pairs, fours and eights by three multiplies.
    std::uint64_t values = (word ^ 0x3030303030303030ull) << (8 * (8 - count));
    values = values * 10 + (values >> 8);
    values = (((values & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
              (((values >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
             32;
    return static_cast<std::uint32_t>(values);
}
