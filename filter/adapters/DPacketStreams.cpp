#include "filter/adapters/DSSESStream.h"
#include "filter/adapters/DStreamEPVA.h"
