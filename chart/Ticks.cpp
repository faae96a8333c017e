#include "chart/Ticks.h"
