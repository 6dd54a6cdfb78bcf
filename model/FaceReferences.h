// The vertex references of a face line ("p", "p/t", "p//n", "p/t/n"), read from text alone:
// no file, no model. Reading and resolving are apart, since a reference may name an entry
// the file has not reached yet: readFaceReferences needs only the text, resolveReference
// the sizes of the whole file's lists, and parseFaceReferences is the two in one.
#pragma once

#include "model/Digits.h"
#include "model/ForceInline.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The numbers of one face-vertex reference as written (1-based, negative from the end);
// 0 marks a field the reference does not have, since 0 itself is never a valid index.
struct FaceReference
{
    int position = 0;
    int texCoord = 0;
    int normal = 0;
};

// One reference of a face line: its text, its numbers, and whether it is spelled
// canonically (no '+', no leading zero, no blank, no trailing text), so that the numbers
// and the form alone identify the text.
struct ParsedReference
{
    std::string_view text;
    FaceReference written;
    bool canonical = false;
};

enum class FaceFault
{
    None,
    InvalidReference,  // a later field is not a number, or there are more than three fields
    IndexOutOfRange,   // a number outside the 32-bit range, or 0; or (resolving) beyond its list
};

// Reads the reference that begins at p (blanks before it skipped), leaving p after it:
// Reference, with its text, numbers and form; End where the arguments end or a reference
// does not begin with a number (an inline comment); or the fault, with the offending
// text in reference.text. The text must be followed by at least READ_PADDING readable
// bytes (numbers are read a word at a time). Defined at the end of this file.
enum class ReferenceStep
{
    Reference,
    End,
    Invalid,     // FaceFault::InvalidReference
    OutOfRange,  // FaceFault::IndexOutOfRange
};

// Appends the references of a face line's arguments (the text after "f ") in order, with
// readNextReference. Returns the first fault with the offending reference in faultText; the
// references before it are appended, the faulty one is not.
FaceFault readFaceReferences(std::string_view arguments, std::vector<ParsedReference>& references,
                             std::string_view& faultText);

// Sizes of the file's three lists, counted over the whole file.
struct ListSizes
{
    std::size_t positions = 0;
    std::size_t texCoords = 0;
    std::size_t normals = 0;
};

// 0-based entries of a reference; texCoord and normal valid when written.
struct ResolvedReference
{
    std::uint32_t position = 0;
    std::uint32_t texCoord = 0;
    std::uint32_t normal = 0;
};

// 1-based k is entry k - 1, -k the k-th from the end; false when a field names no entry.
bool resolveReference(const FaceReference& written, const ListSizes& sizes,
                      ResolvedReference& resolved);

// readFaceReferences, then resolveReference on each: the references of a face line and
// their entries, or the first fault (an unresolvable reference is IndexOutOfRange).
FaceFault parseFaceReferences(std::string_view arguments, const ListSizes& sizes,
                              std::vector<ParsedReference>& references,
                              std::vector<ResolvedReference>& resolved,
                              std::string_view& faultText);

// A polygon's corners r0 .. r(m-1), m >= 3, handed in one at a time, become the fan r0 r1
// r2, then r(i-1) r(i) r0 for i = 3 .. m-1, written from out on: 3 (m - 2) entries. No
// corner is kept but the first and the last, so a face of millions of corners needs no
// copy of them.
class FanWriter
{
public:
    explicit FanWriter(std::uint32_t* out_)
        : out(out_)
    {
    }
    void add(std::uint32_t corner)
    {
        if (added >= 2)
        {
            out[0] = added == 2 ? first : previous;
            out[1] = added == 2 ? previous : corner;
            out[2] = added == 2 ? corner : first;
            out += 3;
        }
        else if (added == 0)
        {
            first = corner;
        }
        previous = corner;
        ++added;
    }

private:
    std::uint32_t* out;
    std::uint32_t first = 0;
    std::uint32_t previous = 0;
    std::size_t added = 0;
};

// Inline, since it runs once per corner of every face: the canonical spellings, nearly all
// of them, are read here, every other one out of line.
namespace faceReferenceDetail
{
// A number as the canonical spelling writes it: an optional '-', no leading zero, at most
// the digits of a 32-bit int. Advances p past it. The text is followed by at least
// READ_PADDING readable bytes (the file's chunks are), so up to 8 digits are one word.
// Inlined by force: three calls per reference, millions of references.
OBJ_FORCE_INLINE bool readCanonicalNumber(const char*& p, const char* end, int& value)
{
    bool negative = false;
    if (p != end && *p == '-')
    {
        negative = true;
        ++p;
    }
    if (p == end || *p < '1' || *p > '9')
        return false;
    // The next number's load waits for p, which waits for the count: a run of digits that
    // goes past end (into the padding) is read digit by digit below rather than cut to
    // end here, so that only a predicted branch waits for that comparison.
    const std::uint64_t word = loadDigitWord(p);
    unsigned digits = leadingDigitCount(word);
    long long magnitude = 0;
    if (digits < 8 && digits <= static_cast<unsigned>(end - p))
    {
        magnitude = leadingDigitsValue(word, digits);
        p += digits;
    }
    else
    {
        digits = 0;
        for (; p != end && isDigit(*p); ++p)
        {
            if (++digits > 10)
                return false;
            magnitude = magnitude * 10 + (*p - '0');
        }
        if (magnitude > INT_MAX)
            return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// The "t/n" of a canonical "p/t/n" whose t and n have at most 8 digits each and which ends
// at a blank or at end, from q on (after the first '/'; q + 16 readable): its length, with
// both numbers in reference, or 0 for anything else, which the number by number reading
// then reads. Where each number ends comes from one mask of the bytes that are no digits,
// so that neither waits for the count of the one before it: a file's next reference begins
// that much sooner.
OBJ_FORCE_INLINE std::size_t readTexCoordAndNormal(const char* q, const char* end,
                                                   FaceReference& reference)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // Signed: a byte of 0x80 or more is below '0'.
    const __m128i nonDigits = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8('0')),
                                           _mm_cmpgt_epi8(bytes, _mm_set1_epi8('9')));
    // Two bits past the 16, so that both counts below find a bit.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(nonDigits)) | (3u << 16);
    const unsigned slash = static_cast<unsigned>(__builtin_ctz(mask));
    mask &= mask - 1;
    const unsigned after = static_cast<unsigned>(__builtin_ctz(mask));
    const unsigned normalDigits = after - slash - 1;
    const std::size_t left = static_cast<std::size_t>(end - q);
    if (slash == 0 || slash > 8 || q[slash] != '/' || normalDigits == 0 || normalDigits > 8 ||
        after >= 16 || after > left || (after < left && q[after] != ' ') || q[0] == '0' ||
        q[slash + 1] == '0')
        return 0;
    reference.texCoord = static_cast<int>(leadingDigitsValue(loadDigitWord(q), slash));
    reference.normal =
        static_cast<int>(leadingDigitsValue(loadDigitWord(q + slash + 1), normalDigits));
    return after;
#else
    (void)q;
    (void)end;
    (void)reference;
    return 0;
#endif
}

// "p", "p/t", "p//n" or "p/t/n" with canonical numbers, read from p on; p is left at the
// first character that is not part of it, so the reference is canonical exactly when that
// character ends the token.
OBJ_FORCE_INLINE bool readCanonicalReference(const char*& p, const char* end,
                                             FaceReference& reference)
{
    if (!readCanonicalNumber(p, end, reference.position))
        return false;
    if (p == end || *p != '/')
        return true;
    ++p;
    if (p != end && *p == '/')
    {
        ++p;
        return readCanonicalNumber(p, end, reference.normal);
    }
    // 16 bytes from p are readable when 8 are past end.
    if (end - p >= 8)
    {
        if (const std::size_t length = readTexCoordAndNormal(p, end, reference))
        {
            p += length;
            return true;
        }
    }
    if (!readCanonicalNumber(p, end, reference.texCoord))
        return false;
    if (p == end || *p != '/')
        return true;
    ++p;
    return readCanonicalNumber(p, end, reference.normal);
}

// The token from start to the next blank (or end), read field by field into reference,
// its text included. Takes no position by reference, so that the caller's stays in a
// register.
ReferenceStep readSpelledReference(const char* start, const char* end, ParsedReference& reference);
}  // namespace faceReferenceDetail

// A reference spelled canonically, read in place from p: true with its numbers in written
// and p after it; false for every other spelling (p then anywhere in it), which
// readSpelledReference reads from the reference's start. Inlined by force: once per corner.
OBJ_FORCE_INLINE bool readCanonicalToken(const char*& p, const char* end, FaceReference& written)
{
    written = FaceReference();
    return faceReferenceDetail::readCanonicalReference(p, end, written) && (p == end || *p == ' ');
}

// Inlined by force as well: called once per corner, and the record it fills is the caller's,
// read in place.
OBJ_FORCE_INLINE ReferenceStep readNextReference(const char*& p, const char* end,
                                                 ParsedReference& reference)
{
    while (p != end && *p == ' ')
        ++p;
    if (p == end)
        return ReferenceStep::End;
    const char* const start = p;
    reference.written = FaceReference();
    reference.canonical = faceReferenceDetail::readCanonicalReference(p, end, reference.written) &&
                          (p == end || *p == ' ');
    if (!reference.canonical)
    {
        const ReferenceStep step = faceReferenceDetail::readSpelledReference(start, end, reference);
        p = reference.text.data() + reference.text.size();
        return step;
    }
    reference.text = std::string_view(start, static_cast<std::size_t>(p - start));
    return ReferenceStep::Reference;
}
