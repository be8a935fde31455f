#include "top/fine.h"
