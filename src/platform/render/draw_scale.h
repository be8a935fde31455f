// How many drawing-buffer pixels a page gets per CSS pixel. Phones report 2.5-4 device pixels
// per CSS pixel; drawing all of them costs six to sixteen times the pixels of a CSS-sized
// buffer for a picture that moves and is seen from arm's length. The scale starts at the
// device's ratio capped where the pixels stop paying, goes down while frames run over the
// frame budget and back up (never above the start) while they leave room.
#pragma once

#include "platform/math/vec.h"

namespace wf {

struct DrawScaleLimits {
  float minScale = 1.0f;          ///< never blurrier than one pixel per CSS pixel
  float maxScale = 2.0f;          ///< beyond this a phone's pixels are too small to see
  float maxPixels = 2.4e6f;       ///< a tablet's buffer stops here whatever its ratio
  double budgetMs = 1000.0 / 60;  ///< the frame interval aimed at
  int window = 30;                ///< frames averaged before a decision...
  double windowMs = 500.0;        ///< ...or fewer (at least 3) once they took this long
};

class DrawScaleGovernor {
 public:
  /// The starting scale for a device ratio and a page of `cssSize` CSS pixels: the ratio
  /// capped by the limits (a device ratio below the minimum is kept as it is).
  static float StartScale(float deviceRatio, Vec2 cssSize, const DrawScaleLimits& limits = {});

  explicit DrawScaleGovernor(float start = 1.0f, DrawScaleLimits limits = {});

  /// Restarts from a new device ratio and page size (a rotation, a zoom, another screen).
  void Restart(float deviceRatio, Vec2 cssSize);
  /// A new highest scale (the page changed size): the scale drops to it when above; a raise
  /// goes no higher from now on. True when the scale changed.
  bool SetCeiling(float ceiling);
  /// Takes one frame's interval; true when the scale changed.
  bool Observe(double frameMs);

  float scale() const { return scale_; }
  float ceiling() const { return ceiling_; }

 private:
  void Reset();

  DrawScaleLimits limits_;
  float ceiling_;
  float scale_;
  int frames_ = 0;
  double sumMs_ = 0.0;
  int settle_ = 1;        ///< windows to skip after a change (its own frames are long)
  int roomyWindows_ = 0;  ///< windows in a row with room to spare
  int raiseAfter_ = 4;    ///< roomy windows needed before raising; grows when a raise fails
  int sinceRaise_ = -1;   ///< windows since the last raise (-1: none pending)
};

}  // namespace wf
