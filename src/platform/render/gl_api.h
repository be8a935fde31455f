// The one place that picks the GL header: libepoxy on desktops (it loads core 3.3 and ES
// entry points alike), the GLES 3.0 header in the browser, where WebGL2 provides them.
// Platform-internal: only render and interface backends include it.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
