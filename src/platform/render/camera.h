// Cameras. Screen coordinates are pixels with (0, 0) at the bottom left of the screen;
// viewport rects are fractions of the screen. Depth order: lower `depth` draws first.
#pragma once

#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/math/ray.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"

namespace wf {

/// Size of the drawing surface in pixels (the window, or a nominal size when headless).
struct ScreenInfo {
  int width = 1280;
  int height = 720;
  /// Drawing-buffer pixels per point: per CSS pixel in a browser (the page's drawing scale),
  /// 1 on a desktop.
  float pixelsPerPoint = 1.0f;
};
ScreenInfo& Screen();

enum class CameraClear { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(CameraClear) { return static_cast<int>(CameraClear::Nothing); }

struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  void VisitFields(FieldVisitor& f) {
    f("x", x);
    f("y", y);
    f("width", width);
    f("height", height);
  }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  /// The horizontal field of view kept on a screen taller than wide (a phone held upright),
  /// degrees; the vertical one opens up to give it. 0 keeps the vertical one whatever the shape.
  float minHorizontalFieldOfView = 0.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  ViewportRect rect;
  float depth = 0.0f;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  LayerSet cullingMask = LayerSet::All();

  /// Viewport in pixels.
  int PixelX() const;
  int PixelY() const;
  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const;
  /// The vertical field of view drawn: fieldOfView, widened for minHorizontalFieldOfView.
  float VerticalFieldOfView() const;

  Mat4 WorldToCameraMatrix() const;
  Mat4 ProjectionMatrix() const;
  /// Pixels from the screen's bottom left; z = distance in front of the camera, metres
  /// (negative behind it).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  /// Inverse of WorldToScreenPoint: z is the distance in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  /// Ray from the camera through a screen pixel.
  Ray ScreenPointToRay(const Vec2& screen) const;
  /// 0..1 across the camera's viewport, z as in WorldToScreenPoint.
  Vec3 WorldToViewportPoint(const Vec3& world) const;

  /// The camera with the lowest depth tagged "MainCamera", else the lowest-depth camera.
  static Camera* Main();

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace wf
