// Tokenizer and ViewTokenizer: the same scan, pinned on the same cases, so that the
// reader's copy-free tokenizer cannot drift from the one the rest of the model uses.
#include "model/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs one table of split cases through both tokenizers, Tokenizer by its split and ViewTokenizer
// by a loop over next, and expects equal token lists. The other tests cover what the table cannot:
// taking the rest of a line after some tokens, and changing source or delimiters on a tokenizer
// already in use. An empty token means the end of the source throughout.
struct SplitCase
{
    const char* what;
    std::string source, delimiters;
    std::vector<std::string> tokens;
};

const std::vector<SplitCase>& splitCases()
{
    // The NUL case passes its length, 5, because a string built from the bare literal would stop
    // at the NUL and hold only "a".
    static const std::vector<SplitCase> cases = {
        {"leading, repeated and trailing", "  f  1 2 ", " ", {"f", "1", "2"}},
        {"empty field between slashes", "7//3", "/", {"7", "3"}},
        {"trailing slash", "7/", "/", {"7"}},
        {"nothing but delimiters", "   ", " ", {}},
        {"empty source", "", " ", {}},
        {"tab and CR LF", "a\tb\r\nc", WHITESPACE, {"a", "b", "c"}},
        {"tab is no space", "f\t1 2", " ", {"f\t1", "2"}},
        {"delimiter set, any order", "a,b;;c", ";,", {"a", "b", "c"}},
        {"NUL inside a token", std::string("a\0b c", 5), " ", {std::string("a\0b", 3), "c"}},
    };
    return cases;
}

std::vector<std::string> splitWithViews(const std::string& source, const std::string& delimiters)
{
    ViewTokenizer tokenizer(source, delimiters);
    std::vector<std::string> tokens;
    // An empty view can serve as the end mark because runs of delimiters are skipped and yield no
    // token. Each view is copied into a string of its own.
    for (std::string_view token = tokenizer.next(); !token.empty(); token = tokenizer.next())
        tokens.emplace_back(token);
    return tokens;
}

}  // namespace

TEST(Tokenizer, NeverYieldsAnEmptyToken)
{
    for (const SplitCase& c : splitCases())
    {
        SCOPED_TRACE(c.what);
        Tokenizer tokenizer(c.source, c.delimiters);
        EXPECT_EQ(tokenizer.split(), c.tokens);
        // split has already consumed the source, so next starts at its end here.
        EXPECT_EQ(tokenizer.next(), "");  // and nothing after the end, however often
        EXPECT_EQ(tokenizer.next(), "");
        EXPECT_EQ(splitWithViews(c.source, c.delimiters), c.tokens);
    }
}

TEST(Tokenizer, RestKeepsInnerAndTrailingDelimiters)
{
    const std::string line = "mtllib  my lib.mtl ";
    Tokenizer tokenizer(line, " ");
    EXPECT_EQ(tokenizer.next(), "mtllib");
    // The two blanks before "my" are skipped, the inner and trailing ones kept. Taking the rest
    // also uses up the source, as the next two calls show.
    EXPECT_EQ(tokenizer.rest(), "my lib.mtl ");
    EXPECT_EQ(tokenizer.next(), "");
    EXPECT_EQ(tokenizer.rest(), "");

    ViewTokenizer view(line, " ");
    EXPECT_EQ(view.next(), "mtllib");
    EXPECT_EQ(view.rest(), "my lib.mtl ");
    EXPECT_EQ(view.rest(), "");
}

TEST(Tokenizer, RestOfOnlyDelimitersIsEmpty)
{
    Tokenizer tokenizer("g   ", " ");
    EXPECT_EQ(tokenizer.next(), "g");
    EXPECT_EQ(tokenizer.rest(), "");
}

TEST(Tokenizer, DefaultsToWhitespaceAndRestartsOnSet)
{
    EXPECT_EQ(WHITESPACE, std::string(" \t\v\n\r\f"));
    Tokenizer tokenizer;
    EXPECT_EQ(tokenizer.next(), "");  // empty source

    tokenizer.setSource("a\vb\fc");
    EXPECT_EQ(tokenizer.split(), (std::vector<std::string>{"a", "b", "c"}));

    tokenizer.set("a\tb\r\nc", WHITESPACE);
    EXPECT_EQ(tokenizer.next(), "a");
    // The line feed is now the only delimiter, so the tab and carriage return stay inside the
    // first token.
    tokenizer.setDelimiters("\n");  // back to the start, with the new set
    EXPECT_EQ(tokenizer.next(), "a\tb\r");
    EXPECT_EQ(tokenizer.next(), "c");

    tokenizer.set("x y", " ");
    EXPECT_EQ(tokenizer.next(), "x");
    // Skipping by hand first must not change what rest returns, since rest skips leading
    // delimiters itself.
    tokenizer.skipDelimiters();
    EXPECT_EQ(tokenizer.rest(), "y");
    EXPECT_TRUE(tokenizer.isDelimiter(' '));
    // The tab was a delimiter under WHITESPACE earlier; set replaces the delimiters and does not
    // add to them.
    EXPECT_FALSE(tokenizer.isDelimiter('\t'));
}
