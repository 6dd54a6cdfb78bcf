#include "model/NumberParsing.h"
