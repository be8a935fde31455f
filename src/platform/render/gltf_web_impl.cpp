// The glTF reader's and the image decoder's implementations for the browser build. Desktops
// link Debian's compiled libraries (libtinygltf, libstb); there are none for WebAssembly, and
// both are single headers whose implementation a program may compile itself, so the web
// build does that here from the same Debian headers.
#ifdef __EMSCRIPTEN__
// The reader includes stb_image.h itself: the decoder's implementation comes with it.
#define STB_IMAGE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
#endif
