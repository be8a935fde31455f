// The authoring lookup that pairs a lamp kind with the shards effect of the shard settings
// asset (B::EditorHelperSettings()). Nothing calls it while the game runs; vehicle tools and
// tests use it to pick a lamp's ShardsParticles.
#pragma once

#include "lights/light_object.h"
#include "platform/scene/asset.h"

namespace wf {

class EditorHelperSettings;
class Template;

/// Brake: BrakeShards; TurnLeft and TurnRight: TurnSignalShards; Reverse: ReverseShards;
/// Main and any other value: MainFrontLightShards. GlassShards is never returned.
AssetRef<Template> GetShardsForLight(const EditorHelperSettings& settings, CarLightType type);

}  // namespace wf
