#pragma once
// TODO(reader): Tokenizer and WHITESPACE
