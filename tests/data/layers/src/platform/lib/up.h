#include "mid/fine.h"
#include <SDL.h>
