// Runs of decimal digits read eight bytes at a time, without a branch per digit: the
// reader's numbers are short and of varying length, and a loop that stops at the first
// non-digit mispredicts its exit on nearly every number. Little-endian only, as x86-64
// and AArch64 Linux are; the first character is the lowest byte of the word.
#pragma once

#include <cstddef>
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
    // A byte below '0' sets its high bit when '0' is subtracted from it, one above '9' when
    // 0x46 is added (0x3A + 0x46 = 0x80; one of 0x80 or more has it either way). The
    // borrows and carries between bytes start at a byte that is no digit, so they change
    // only the bytes after the first one: two independent steps where there were four in
    // a row, on the way from a number's load to where the next one starts.
    const std::uint64_t nonDigits =
        ((word - 0x3030303030303030ull) | (word + 0x4646464646464646ull)) &
        0x8080808080808080ull;
    return nonDigits == 0 ? 8u : static_cast<unsigned>(__builtin_ctzll(nonDigits)) / 8u;
}

// The same, of the digits before end when the word, read from p, runs past it: left is end - p.
inline unsigned leadingDigitCount(std::uint64_t word, std::size_t left)
{
    const unsigned count = leadingDigitCount(word);
    return count < left ? count : static_cast<unsigned>(left);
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
