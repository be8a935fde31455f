#include "platform/lib/fine.h"
#include <vector>
