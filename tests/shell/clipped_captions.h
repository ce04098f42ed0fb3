#pragma once

// The one check for cut captions lives with the shared test support; this
// name stays for the tests that still include it.
#include "clipped_text.h"
