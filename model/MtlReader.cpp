#include "model/ObjModel.h"
