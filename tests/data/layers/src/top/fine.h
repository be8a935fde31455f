#include "mid/fine.h"
