#include "math/Matrix2.h"
