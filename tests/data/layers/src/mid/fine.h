#include "low/fine.h"
#include "platform/lib/fine.h"
#include "mid/fine.h"
