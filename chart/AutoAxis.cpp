#include "chart/AutoAxis.h"
