#include "chart/AutoPanel.h"
