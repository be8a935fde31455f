// Which content folder a run uses.
#pragma once

#include <string>

namespace wf {

/// `--content DIR` when given; else the installed layout's content folder, found from the
/// executable's own folder (so an installed game can be moved as a whole); else the source
/// tree's content folder the build was made from.
std::string ChooseContentFolder(const std::string& fromCommandLine);

}  // namespace wf
