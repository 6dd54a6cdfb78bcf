#include "math/Plane.h"
