#pragma once
// IIndexConfig: through it a host hands the filter an index of the source
// that it already holds. The navigation manager answers it.

#include "platform/Platform.h"

PLATFORM_DEFINE_GUID(IID_IIndexConfig, "{82D6E791-5C82-11D4-8E7E-0050040F5390}");
