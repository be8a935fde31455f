// Animation controller: named bool parameters, set at run time ("LightIsOn", "IsBroken"),
// pick one of the authored states; each state is a pose of some transforms and material
// colours that the controller blends to over the state's BlendTime.
//
//   { "type": "Animator",
//     "Parameters": [ { "Name": "LightIsOn" }, { "Name": "IsBroken" } ],
//     "States": [
//       { "Name": "Broken", "When": [ { "Parameter": "IsBroken" } ], "BlendTime": 0.1,
//         "Transforms": [ { "Target": "Cover", "Rotation": [70, 0, 0] } ] },
//       { "Name": "Up", "When": [ { "Parameter": "LightIsOn" } ], "BlendTime": 0.4,
//         "Transforms": [ { "Target": "Cover", "Rotation": [-40, 0, 0] } ] },
//       { "Name": "Down" } ] }
//
// The active state is the first one, in authored order, whose conditions all hold (a state
// without conditions always matches, so a last one is the fallback). Transform poses are
// relative to the target's rest pose, taken when the controller wakes: position is added to
// the rest position, rotation (Euler degrees) applied after the rest rotation, scale
// multiplies the rest scale. A target that a state does not name goes back to its rest pose
// in that state. Colour poses write one colour property into a renderer's property block;
// in a state that does not name them they return to the colour the renderer's material has.
//
// The first state is taken without blending in the first frame, so a parameter set before
// it (a lamp switched on at start) shows at once. A missing parameter name is a warning (once
// per name), not an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Renderer;

struct AnimParameter {
  std::string Name;
  /// Value before anything sets it.
  bool Default = false;
  void VisitFields(FieldVisitor& f);
};

struct AnimCondition {
  std::string Parameter;
  /// The condition holds while the parameter has this value.
  bool Value = true;
  void VisitFields(FieldVisitor& f);
};

/// A transform pose relative to the target's rest pose.
struct TransformPose {
  Ref<Object> Target;
  /// Added to the rest local position, metres (parent space).
  Vec3 Position{0, 0, 0};
  /// Euler degrees applied after the rest local rotation.
  Vec3 Rotation{0, 0, 0};
  /// Multiplies the rest local scale, per axis.
  Vec3 Scale{1, 1, 1};
  void VisitFields(FieldVisitor& f);
};

/// A colour property of one renderer, written through its property block.
struct ColorPose {
  Ref<Renderer> Target;
  std::string Property = "_EmissionColor";
  Color Value = Color::Black();
  void VisitFields(FieldVisitor& f);
};

struct AnimState {
  std::string Name;
  std::vector<AnimCondition> When;
  /// Seconds to blend from the pose shown when the state is entered; 0 jumps.
  float BlendTime = 0.25f;
  std::vector<TransformPose> Transforms;
  std::vector<ColorPose> Colors;
  void VisitFields(FieldVisitor& f);
};

class Animator : public Component {
 public:
  // Authored.
  std::vector<AnimParameter> Parameters;
  std::vector<AnimState> States;

  /// Process-wide id of a parameter name; the same name always gives the same id.
  static int StringToHash(std::string_view name);

  /// Sets a bool parameter; a name the controller lacks logs one warning and is ignored.
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  /// The parameter's value; false (with the same warning) for a missing one.
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  bool HasParameter(std::string_view name) const { return FindParam(StringToHash(name)) >= 0; }

  /// Name of the state being shown or blended to; empty before the first frame or with no
  /// matching state.
  std::string CurrentStateName() const;
  /// 0..1 progress of the blend to the current state (1 when settled).
  float BlendProgress() const { return blend_; }
  /// Evaluates the parameters and advances the blend by dt seconds (Update does this with
  /// the frame's delta time).
  void Advance(float dt);

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void Update() override;

 private:
  struct Channel {
    // Transform channel when transform is set, colour channel otherwise.
    Ref<Object> transform;
    Vec3 restPos, restScale;
    Quat restRot;
    Vec3 fromPos, fromScale;
    Quat fromRot;
    Ref<Renderer> renderer;
    int property = 0;
    Color restColor, fromColor;
  };
  struct Target {
    Vec3 pos, scale;
    Quat rot;
    Color color;
  };
  int FindParam(int id) const;
  void Warn(std::string_view name) const;
  int SelectState() const;
  Target TargetOf(int state, const Channel& c) const;
  void Enter(int state, bool snap);
  void Apply(float t);
  void CaptureChannels();

  std::vector<int> ids_;
  std::vector<bool> values_;
  std::vector<Channel> channels_;
  int state_ = -1;
  float blend_ = 1.0f;
  bool started_ = false;
  bool captured_ = false;
  mutable std::vector<std::string> warned_;
};

}  // namespace wf
