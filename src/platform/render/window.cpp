/*
 * Opens an SDL window with an OpenGL context and turns SDL events into window state. Create starts
 * the video subsystem for the first window, sets the context attributes, then makes the window,
 * the context and the swap interval in that order; the destructor undoes whatever part of this was
 * reached. A count shared by all windows decides when video starts and stops. HandleEvent must be
 * fed the events for close requests and the full screen key to work.
 */
#include "platform/render/window.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log/log.h"

namespace wf {
namespace {
// Windows that hold the video subsystem; a plain int, so windows must be created and destroyed
// without concurrent access.
int g_videoUsers = 0;
}

std::unique_ptr<Window> Window::Create(const WindowDef& def) {
  if (g_videoUsers == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log::Error("[Window] SDL video init failed: {0}", SDL_GetError());
    return nullptr;
  }
  // Counted just before the object exists, because the destructor always counts down, even when
  // Create gives up halfway.
  ++g_videoUsers;
  std::unique_ptr<Window> w(new Window());
  w->gles_ = def.gles;
  // SDL reads these attributes when it creates the window and context, so they must all be set
  // before SDL_CreateWindow. The reset clears what an earlier window asked for.
  SDL_GL_ResetAttributes();
  if (def.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (def.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* sw = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    def.width, def.height, flags);
  if (!sw) {
    log::Error("[Window] cannot open a window: {0}", SDL_GetError());
    return nullptr;  // destructor releases the video subsystem
  }
  w->window_ = sw;
  w->windowId_ = SDL_GetWindowID(sw);
  SDL_GLContext ctx = SDL_GL_CreateContext(sw);
  if (!ctx) {
    log::Error("[Window] cannot create an OpenGL {0} context: {1}", def.gles ? "ES 3.0" : "3.3 core",
               SDL_GetError());
    return nullptr;
  }
  w->context_ = ctx;
  w->fullscreen_ = def.fullscreen;
  SDL_GL_MakeCurrent(sw, ctx);
  // The swap interval belongs to the current context, so this has to come after the context is
  // made current.
  w->SetVsync(def.vsync);
  return w;
}

Window::~Window() {
  // The context goes before its window, and the subsystem only after both. The null checks cover a
  // window that Create abandoned.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  if (--g_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Asks SDL on each call; on a high-DPI display the result can exceed the size given to SetSize.
int Window::Width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  return h;
}

void Window::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void Window::MakeCurrent() {
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

void Window::SetFullscreen(bool on) {
  // The flag changes only if SDL succeeds, so Fullscreen() and the Alt+Enter toggle keep following
  // the last successful switch.
  if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
}

void Window::SetSize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(static_cast<SDL_Window*>(window_), width, height);
}

std::vector<std::pair<int, int>> Window::DisplaySizes() {
  std::vector<std::pair<int, int>> sizes;
  const int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    const std::pair<int, int> wh{m.w, m.h};
    // SDL lists one mode per refresh rate and pixel format, so 1920x1080 at 60 and 144 Hz would
    // otherwise appear twice.
    if (std::find(sizes.begin(), sizes.end(), wh) == sizes.end()) sizes.push_back(wh);
  }
  std::sort(sizes.begin(), sizes.end(),
            [](const auto& a, const auto& b) { return a.first * a.second > b.first * b.second; });
  return sizes;
}

void Window::SetVsync(bool on) {
  vsync_ = on;
  // Adaptive vsync first, plain vsync when the driver refuses it.
  if (on) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
}

void Window::HandleEvent(const void* ev) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  if (e.type == SDL_QUIT) closeRequested_ = true;
  // Events carry the window they belong to; closing another window must not close this one.
  // SDL_QUIT applies to every window.
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == windowId_ && e.window.event == SDL_WINDOWEVENT_CLOSE)
    closeRequested_ = true;
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))
    SetFullscreen(!fullscreen_);
}

}  // namespace wf
