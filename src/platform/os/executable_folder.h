// Where the running program's file is, so that an installed game finds its data beside it
// wherever it was installed.
#pragma once

#include <string>

namespace wf {

/// The folder holding the running executable, without a trailing slash; empty when the
/// system cannot tell (and in the browser, where there is no such file).
std::string ExecutableFolder();

}  // namespace wf
