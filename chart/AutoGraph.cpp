#include "chart/AutoGraph.h"
