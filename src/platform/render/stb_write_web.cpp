// The PNG writer's implementation for the browser build. Desktops link Debian's compiled stb
// library instead; there is no such library for WebAssembly, so the header provides it here.
#ifdef __EMSCRIPTEN__
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#endif
