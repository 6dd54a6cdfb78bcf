#include "math/Line.h"
