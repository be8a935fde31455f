// The game's version: the project's version number, and the commit when built from a git
// checkout ("0.5.0 (a41854a)"; a "-dirty" commit had uncommitted changes).
#pragma once

namespace wf {

const char* VersionString();

}  // namespace wf
