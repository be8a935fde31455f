// The picture of a level for the showroom's level list, drawn from the level itself: every
// visible mesh of the loaded scene and its terrain, in their materials' colours, seen from
// high above at a slant and lit by a fixed sun. A plain software rasteriser, so it draws the
// same with or without a GPU (a build step makes the pictures, see tools/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wf {

class Engine;

/// RGBA pixels (rows from the top) of the engine's loaded scenes, width × height.
std::vector<uint8_t> RenderLevelPicture(Engine& engine, int width, int height);

/// File name of a level's picture in a folder of pictures: "<folder>/<scene name>.png".
std::string LevelPictureFile(const std::string& folder, const std::string& sceneName);

}  // namespace wf
