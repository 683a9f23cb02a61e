#pragma once
// The input stream reader lives with navigation, its other user: the filter
// and navigation both read the source through it.
#include "navigation/InputStreamReader.h"
