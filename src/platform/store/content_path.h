// The one rule for paths that content names (asset paths in scenes, templates and assets,
// the build list, URIs inside a model): relative, with '/' between steps, and never leaving
// the folder it is relative to.
#pragma once

#include <string>
#include <string_view>

namespace wf {

/// Whether `path` names something inside the folder it is relative to: not empty, not
/// absolute, no drive or scheme ("C:", "http:"), no backslash, no NUL, no ".." step.
bool IsInsideRelativePath(std::string_view path);

/// Whether `full` (a path to an existing or future file) still lies inside `folder` once
/// symbolic links are followed: a link inside the folder may point out of it.
bool ResolvesInside(const std::string& folder, const std::string& full);

}  // namespace wf
