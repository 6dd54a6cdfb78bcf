#include "math/Matrix3.h"
