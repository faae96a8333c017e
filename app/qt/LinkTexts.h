#pragma once

// The link's texts moved to the application core, where the client reads them too.
#include "app/LinkTexts.h"
