// JsonWriter: a JSON document written straight to a stream, for scripts that read the
// tool's output. Objects go one member per line, arrays of numbers on one line.
// Strings are written as valid UTF-8 whatever bytes they hold: names come from files, and a
// byte that is not UTF-8 becomes U+FFFD rather than making the whole document unreadable.
// Floats are written in the shortest form that reads back as the same float; JSON has no
// NaN or infinity, so those are written as null.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string_view>
#include <vector>

class JsonWriter
{
public:
    explicit JsonWriter(std::ostream& out_)
        : out(out_)
    {
    }

    void beginObject();
    void endObject();
    // lineByLine: one element per line (for objects); otherwise all on the line (numbers).
    void beginArray(bool lineByLine = false);
    void endArray();
    void key(std::string_view name);  // the next value is this member's

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(float number);
    void value(std::size_t number);
    void value(int number);
    void values(const float* numbers, std::size_t count);  // as one array
    void null();
    template <typename T> void member(std::string_view name, const T& v)
    {
        key(name);
        value(v);
    }

    static void writeString(std::ostream& out, std::string_view text);

private:
    struct Level
    {
        bool lineByLine = true;
        bool empty = true;
    };
    void beforeValue();  // the comma and line break before an element
    void newLine();

    std::ostream& out;
    std::vector<Level> levels;
    bool afterKey = false;
};
