// Tokenizer: hands out the runs of characters that lie between delimiter characters of a
// source text. Leading, repeated and trailing delimiters never give an empty token, so an
// empty result always means that no token is left. The OBJ reader splits lines at spaces
// and references at "/", the MTL reader splits at WHITESPACE.
// ViewTokenizer is the scan itself, over a text it does not own (no copies), for the reader's
// hot path; its tokens are views into that text and live as long as it does. Tokenizer keeps
// its own copy of the source and hands out strings, and scans with ViewTokenizer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Space, horizontal tab, vertical tab, line feed, carriage return, form feed.
extern const std::string WHITESPACE;

class Tokenizer
{
public:
    Tokenizer();  // empty source, WHITESPACE as delimiters
    Tokenizer(std::string_view source, std::string_view delimiters);

    // Replacing the source or the delimiters starts the scan again from the beginning.
    void set(std::string_view source, std::string_view delimiters);
    void setSource(std::string_view source);
    void setDelimiters(std::string_view delimiters);

    std::string next();                // next token, "" when none is left
    std::string rest();                // from the next non-delimiter to the end, verbatim
    std::vector<std::string> split();  // every remaining token, in order
    void skipDelimiters();
    bool isDelimiter(char c) const;

private:
    std::string source;
    std::string token;       // the last token handed out
    std::string delimiters;  // a set: order and repetition do not matter
    std::size_t position = 0;
};

class ViewTokenizer
{
public:
    // The scan starts at the given offset into the source.
    ViewTokenizer(std::string_view source_, std::string_view delimiters_, std::size_t position_ = 0)
        : source(source_)
        , delimiters(delimiters_)
        , position(position_)
    {
    }

    std::string_view next()
    {
        if (delimiters.size() == 1)
            return nextAt(delimiters[0]);
        skipDelimiters();
        const std::size_t begin = position;
        while (position < source.size() && !isDelimiter(source[position]))
            ++position;
        return source.substr(begin, position - begin);
    }

    std::string_view rest()
    {
        skipDelimiters();
        const std::string_view remainder = source.substr(position);
        position = source.size();
        return remainder;
    }

    void skipDelimiters()
    {
        while (position < source.size() && isDelimiter(source[position]))
            ++position;
    }

    bool isDelimiter(char c) const
    {
        // One delimiter is the common case (a space, a slash): spare it the search.
        if (delimiters.size() == 1)
            return c == delimiters[0];
        return delimiters.find(c) != std::string_view::npos;
    }

    bool atEnd() const { return position >= source.size(); }
    std::size_t offset() const { return position; }  // where the next scan starts

private:
    // next() for a single delimiter, which the OBJ reader's spaces and slashes are: the
    // compiler keeps the one character in a register instead of searching a set.
    std::string_view nextAt(char delimiter)
    {
        const std::size_t size = source.size();
        while (position < size && source[position] == delimiter)
            ++position;
        const std::size_t begin = position;
        while (position < size && source[position] != delimiter)
            ++position;
        return source.substr(begin, position - begin);
    }

    std::string_view source;
    std::string_view delimiters;
    std::size_t position = 0;
};
