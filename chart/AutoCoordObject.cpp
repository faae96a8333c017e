#include "chart/AutoCoordObject.h"
