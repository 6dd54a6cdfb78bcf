// How the MTL reader reads a texture map line: the writer checks the texture names it writes
// against it, so that each reads back as it was.
#pragma once

#include "model/Tokenizer.h"

#include <string_view>

// The file name of a texture map line after its keyword: the map options skipped, then the
// rest of the line, blanks inside it included ("my texture.png"), trailing blanks not.
std::string_view readMapFileName(ViewTokenizer& words);
