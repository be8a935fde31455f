#include "peer/fine.h"
