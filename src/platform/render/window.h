// The game window and its OpenGL context (SDL2 inside). One place decides the context kind
// (desktop 3.3 core or ES 3.0) and so the shaders' version line.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wf {

struct WindowDef {
  std::string title = "Wreckfield";
  int width = 1280, height = 720;
  bool resizable = true;
  bool fullscreen = false;
  bool vsync = true;
  bool hidden = false;
  bool gles = false;
};

class Window {
 public:
  /// Opens a window with a current GL context; nullptr (and a logged error) on failure.
  static std::unique_ptr<Window> Create(const WindowDef& def);
  ~Window();

  /// Drawable size in pixels.
  int Width() const;
  int Height() const;
  bool IsGles() const { return gles_; }
  void Swap();
  void MakeCurrent();
  void SetFullscreen(bool on);
  bool Fullscreen() const { return fullscreen_; }
  void SetVsync(bool on);
  bool Vsync() const { return vsync_; }
  /// Window size in screen points (while not full screen).
  void SetSize(int width, int height);
  /// Sizes the main display offers, largest first, each once.
  static std::vector<std::pair<int, int>> DisplaySizes();
  bool CloseRequested() const { return closeRequested_; }
  /// Reacts to a raw SDL event (resize, close); `event` is an SDL_Event*.
  void HandleEvent(const void* event);

 private:
  Window() = default;
  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  bool gles_ = false;
  bool fullscreen_ = false;
  bool vsync_ = true;
  bool closeRequested_ = false;
  unsigned windowId_ = 0;
};

}  // namespace wf
