/*
 * Copies SDL's base path into a string, frees SDL's buffer and trims trailing slashes, keeping a
 * lone root slash.
 */
#include "platform/os/executable_folder.h"

#include <SDL.h>

namespace wf {

std::string ExecutableFolder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::string folder(base);
  SDL_free(base);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
#endif
}

}  // namespace wf
