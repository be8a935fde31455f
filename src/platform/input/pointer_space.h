// Where pointer events land on the screen. SDL reports mouse positions in window coordinates
// (on a high-density display or in a browser, points or CSS pixels, origin top left) and
// finger positions as fractions of the window; everything that draws or hit-tests (cameras,
// canvases, on-screen controls) works in the drawing buffer's pixels with the origin bottom
// left. The two differ by the display's pixel ratio (2.625 or 3 on phones), so every
// position is taken through here, once, as it enters the input system.
#pragma once

#include "platform/math/vec.h"

namespace wf {

/// The window's two sizes: in window coordinates (what mouse events are in) and in pixels
/// of its drawing buffer (what screen positions are in).
struct PointerSpace {
  Vec2 window{0, 0};
  Vec2 pixels{0, 0};

  /// Drawing-buffer pixels per window unit along each axis (1 when either size is unknown).
  Vec2 Ratio() const;
  /// A mouse position (window coordinates, origin top left) as a screen position.
  Vec2 MousePosition(Vec2 windowPos) const;
  /// A mouse movement (window units, y down) as a movement on the screen (pixels, y up).
  Vec2 MouseMotion(Vec2 windowDelta) const;
  /// A finger position (0..1 across the window, origin top left) as a screen position.
  Vec2 FingerPosition(Vec2 normalised) const;
};

}  // namespace wf
