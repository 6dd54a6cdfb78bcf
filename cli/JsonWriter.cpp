/*
 * Streams JSON text directly, with nothing buffered for later correction, so calls must come in
 * document order. Keys, values and opening brackets first pass through beforeValue(), which picks
 * the separator from afterKey and the innermost entry of levels. The begin methods push a level
 * and the end methods pop one, so they must be balanced: an end call without its begin would read
 * an empty stack.
 */
#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace
{
// Length of the well-formed UTF-8 sequence at text[at], or 0 when the byte there starts
// none: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF or a sequence cut short.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrower after some leads
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        // E0 80 80 fails here as overlong, and ED A0 80 fails below as a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // Must precede the reads below, which would otherwise run past the end of text.
    if (length == 0 || at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
    {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}
}  // namespace

void JsonWriter::writeString(std::ostream& out, std::string_view text)
{
    static const char HEX[] = "0123456789abcdef";
    out << '"';
    for (std::size_t at = 0; at < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0)
        {
            out << "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            // Skips one byte only, so valid text after a broken sequence survives: E2 82 41 gives
            // two replacement characters, then A.
            ++at;
            continue;
        }
        if (length > 1)
            out << text.substr(at, length);
        else if (c == '"' || c == '\\')
            out << '\\' << static_cast<char>(c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20)
            out << "\\u00" << HEX[c >> 4] << HEX[c & 0xF];
        else
            out << static_cast<char>(c);
        at += length;
    }
    out << '"';
}

void JsonWriter::newLine()
{
    out << '\n';
    for (std::size_t i = 0; i < levels.size(); ++i)
        out << "  ";
}

void JsonWriter::beforeValue()
{
    // key() has already written the comma and indentation, so the value stays on its line.
    if (afterKey)
    {
        afterKey = false;
        return;
    }
    if (levels.empty())
        return;
    Level& level = levels.back();
    if (!level.empty)
        out << (level.lineByLine ? "," : ", ");
    level.empty = false;
    if (level.lineByLine)
        newLine();
}

void JsonWriter::beginObject()
{
    beforeValue();
    out << '{';
    // Pushed after beforeValue(), which must judge the separator by the enclosing level.
    levels.push_back({true, true});
}

void JsonWriter::endObject()
{
    const bool wasEmpty = levels.back().empty;
    // Popped before newLine(), so the closing brace is indented like the line that opened the
    // object.
    levels.pop_back();
    if (!wasEmpty)
        newLine();
    out << '}';
    if (levels.empty())
        out << '\n';
}

void JsonWriter::beginArray(bool lineByLine)
{
    beforeValue();
    out << '[';
    levels.push_back({lineByLine, true});
}

void JsonWriter::endArray()
{
    // A copy, since pop_back() destroys the element.
    const Level level = levels.back();
    levels.pop_back();
    if (level.lineByLine && !level.empty)
        newLine();
    out << ']';
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    writeString(out, name);
    out << ": ";
    afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    beforeValue();
    writeString(out, text);
}

void JsonWriter::value(float number)
{
    beforeValue();
    if (!std::isfinite(number))
    {
        out << "null";
        return;
    }
    char text[32];
    // to_chars writes no terminating zero, so the length comes from end.ptr.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
    out << std::string_view(text, static_cast<std::size_t>(end.ptr - text));
}

void JsonWriter::value(std::size_t number)
{
    beforeValue();
    out << number;
}

void JsonWriter::value(int number)
{
    beforeValue();
    out << number;
}

void JsonWriter::values(const float* numbers, std::size_t count)
{
    // Four numbers come out as [0.2, 0.2, 0.2, 1], and a count of 0 as [].
    beginArray();
    for (std::size_t i = 0; i < count; ++i)
        value(numbers[i]);
    endArray();
}

void JsonWriter::null()
{
    beforeValue();
    out << "null";
}
