/*
 * Maps a lamp kind to one of the shards references held by the settings passed in, using a plain
 * switch without state.
 */
#include "lights/light_shards.h"

#include "core/settings.h"

namespace wf {

AssetRef<Template> GetShardsForLight(const EditorHelperSettings& settings, CarLightType type) {
  switch (type) {
    case CarLightType::Brake:
      return settings.BrakeShards;
    case CarLightType::TurnLeft:
    case CarLightType::TurnRight:
      return settings.TurnSignalShards;
    case CarLightType::Reverse:
      return settings.ReverseShards;
    default:
      return settings.MainFrontLightShards;
  }
}

}  // namespace wf
