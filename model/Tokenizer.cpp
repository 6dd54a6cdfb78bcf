// Tokenizer: the delimiter-set scanner of the OBJ and MTL readers.
#include "model/Tokenizer.h"

const std::string WHITESPACE = " \t\v\n\r\f";

Tokenizer::Tokenizer()
    : delimiters(WHITESPACE)
{
}

Tokenizer::Tokenizer(std::string_view source_, std::string_view delimiters_)
    : source(source_)
    , delimiters(delimiters_)
{
}

void Tokenizer::set(std::string_view source_, std::string_view delimiters_)
{
    // assign, not a new string: a tokenizer re-set per line keeps its capacity.
    source.assign(source_.data(), source_.size());
    delimiters.assign(delimiters_.data(), delimiters_.size());
    position = 0;
}

void Tokenizer::setSource(std::string_view source_)
{
    source.assign(source_.data(), source_.size());
    position = 0;
}

void Tokenizer::setDelimiters(std::string_view delimiters_)
{
    delimiters.assign(delimiters_.data(), delimiters_.size());
    position = 0;
}

// Each call scans with a ViewTokenizer from the stored position and keeps where it stopped;
// an empty source returns at once and leaves token as it was.
std::string Tokenizer::next()
{
    if (source.empty())
        return std::string();
    ViewTokenizer scan(source, delimiters, position);
    token.assign(scan.next());
    position = scan.offset();
    return token;
}

std::string Tokenizer::rest()
{
    if (source.empty())
        return std::string();
    ViewTokenizer scan(source, delimiters, position);
    token.assign(scan.rest());
    position = scan.offset();
    return token;
}

std::vector<std::string> Tokenizer::split()
{
    std::vector<std::string> tokens;
    for (std::string t = next(); !t.empty(); t = next())
        tokens.push_back(std::move(t));
    return tokens;
}

void Tokenizer::skipDelimiters()
{
    ViewTokenizer scan(source, delimiters, position);
    scan.skipDelimiters();
    position = scan.offset();
}

bool Tokenizer::isDelimiter(char c) const
{
    return ViewTokenizer(source, delimiters).isDelimiter(c);
}
