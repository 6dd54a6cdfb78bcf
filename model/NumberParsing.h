// The two number conversions of the OBJ and MTL readers, on views, without copies:
// parseReal gives exactly what atof gives narrowed to float, parseIndex what stoi gives.
// Both skip leading white space (" \t\n\v\f\r") and ignore whatever follows the number.
#pragma once

#include <string_view>

// atof(text) narrowed to float: decimal and hexadecimal forms, "inf", "infinity", "nan" and
// "nan(...)" in any case, an optional sign; no number at all gives 0. Out-of-range values
// give what strtod gives (HUGE_VAL, a denormal or zero), narrowed.
float parseReal(std::string_view text);

// parseReal of the space-delimited token that begins at p (p must not be a space), read in
// place; returns where the token ends (a space or end). At least READ_PADDING bytes after
// end must be readable (their content does not matter): digits are read a word at a time.
constexpr int READ_PADDING = 8;
const char* parseRealToken(const char* p, const char* end, float& value);

// stoi(text) in base 10: optional white space, an optional sign and at least one digit.
enum class IndexParse
{
    Ok,
    NotANumber,  // no digits where the number should begin
    OutOfRange,  // outside the 32-bit signed range
};
IndexParse parseIndex(std::string_view text, int& value);
