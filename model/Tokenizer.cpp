#include "model/Tokenizer.h"
