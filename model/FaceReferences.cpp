// Face references read from text: a fast walk for canonical spellings, a field-by-field
// reading for every other one, as splitting at "/" and stoi read them.
#include "model/FaceReferences.h"

#include "model/NumberParsing.h"
#include "model/Tokenizer.h"

#include <climits>

namespace
{

enum class ReferenceRead
{
    Ok,
    EndOfFace,   // the first field is not a number: an inline comment or other text
    Invalid,     // a later field is not a number, or there are more than three fields
    OutOfRange,  // a number outside the 32-bit range, or 0
};

ReferenceRead readFieldIndex(std::string_view field, int& value)
{
    switch (parseIndex(field, value))
    {
    case IndexParse::Ok:
        // 0 names no entry, and it would read as an absent field here.
        return value == 0 ? ReferenceRead::OutOfRange : ReferenceRead::Ok;
    case IndexParse::NotANumber:
        return ReferenceRead::Invalid;
    case IndexParse::OutOfRange:
        break;
    }
    return ReferenceRead::OutOfRange;
}

// The form and numbers of a reference that is not spelled canonically, read as splitting at
// "/" reads them: empty fields vanish, two fields are a texture coordinate unless the text
// holds "//".
ReferenceRead readReference(std::string_view text, FaceReference& reference)
{
    reference = FaceReference();
    ViewTokenizer parts(text, "/");
    std::string_view fields[4];
    int fieldCount = 0;
    for (std::string_view field = parts.next(); !field.empty() && fieldCount < 4;
         field = parts.next())
        fields[fieldCount++] = field;
    if (fieldCount == 0)
        return ReferenceRead::EndOfFace;
    int value = 0;
    const IndexParse first = parseIndex(fields[0], value);
    if (first == IndexParse::NotANumber)
        return ReferenceRead::EndOfFace;
    if (first == IndexParse::OutOfRange || value == 0)
        return ReferenceRead::OutOfRange;
    reference.position = value;
    if (fieldCount > 3)
        return ReferenceRead::Invalid;

    ReferenceRead result = ReferenceRead::Ok;
    if (fieldCount == 2)
    {
        result = readFieldIndex(fields[1], value);
        if (text.find("//") != std::string_view::npos)
            reference.normal = value;
        else
            reference.texCoord = value;
    }
    else if (fieldCount == 3)
    {
        result = readFieldIndex(fields[1], reference.texCoord);
        if (result == ReferenceRead::Ok)
            result = readFieldIndex(fields[2], reference.normal);
    }
    return result;
}

// 1-based k is entry k - 1, -k the k-th from the end; anything else names no entry.
bool resolveIndex(int written, std::size_t count, std::uint32_t& index)
{
    if (written > 0 && static_cast<std::size_t>(written) <= count)
    {
        index = static_cast<std::uint32_t>(written - 1);
        return true;
    }
    const long long back = -static_cast<long long>(written);
    if (written < 0 && static_cast<unsigned long long>(back) <= count)
    {
        index = static_cast<std::uint32_t>(count - static_cast<std::size_t>(back));
        return true;
    }
    return false;
}

}  // namespace

ReferenceStep faceReferenceDetail::readSpelledReference(const char* start, const char* end,
                                                        ParsedReference& reference)
{
    // Not spelled canonically: cut out and read field by field.
    const char* p = start;
    while (p != end && *p != ' ')
        ++p;
    reference.text = std::string_view(start, static_cast<std::size_t>(p - start));
    switch (readReference(reference.text, reference.written))
    {
    case ReferenceRead::Ok:
        return ReferenceStep::Reference;
    case ReferenceRead::EndOfFace:
        return ReferenceStep::End;
    case ReferenceRead::Invalid:
        return ReferenceStep::Invalid;
    case ReferenceRead::OutOfRange:
        break;
    }
    return ReferenceStep::OutOfRange;
}

FaceFault readFaceReferences(std::string_view arguments, std::vector<ParsedReference>& references,
                             std::string_view& faultText)
{
    const char* p = arguments.data();
    const char* const end = p + arguments.size();
    for (;;)
    {
        // Built in place: a copy assembled field by field on the stack and then moved in
        // whole waits on store-to-load forwarding.
        ParsedReference& reference = references.emplace_back();
        switch (readNextReference(p, end, reference))
        {
        case ReferenceStep::Reference:
            continue;
        case ReferenceStep::End:
            references.pop_back();
            return FaceFault::None;
        case ReferenceStep::Invalid:
            faultText = reference.text;
            references.pop_back();
            return FaceFault::InvalidReference;
        case ReferenceStep::OutOfRange:
            break;
        }
        faultText = reference.text;
        references.pop_back();
        return FaceFault::IndexOutOfRange;
    }
}

bool resolveReference(const FaceReference& written, const ListSizes& sizes,
                      ResolvedReference& resolved)
{
    return resolveIndex(written.position, sizes.positions, resolved.position) &&
           (written.texCoord == 0 ||
            resolveIndex(written.texCoord, sizes.texCoords, resolved.texCoord)) &&
           (written.normal == 0 || resolveIndex(written.normal, sizes.normals, resolved.normal));
}

FaceFault parseFaceReferences(std::string_view arguments, const ListSizes& sizes,
                              std::vector<ParsedReference>& references,
                              std::vector<ResolvedReference>& resolved, std::string_view& faultText)
{
    const std::size_t first = references.size();
    const FaceFault fault = readFaceReferences(arguments, references, faultText);
    // The references before a fault are resolved first: their faults come first in the line.
    for (std::size_t k = first; k < references.size(); ++k)
    {
        if (!resolveReference(references[k].written, sizes, resolved.emplace_back()))
        {
            resolved.pop_back();
            faultText = references[k].text;
            references.resize(k);
            return FaceFault::IndexOutOfRange;
        }
    }
    return fault;
}
