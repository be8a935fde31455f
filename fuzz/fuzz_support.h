// Shared by the harnesses: a private scratch folder for the files a harness writes (on tmpfs
// when there is one), and quiet logs (the loaders report every refused input).
#pragma once

#include <string>

namespace wf::fuzz {

/// A fresh folder, created once per process.
const std::string& ScratchDir();
/// Creates a folder (and its parents); returns its path.
std::string MakeDir(const std::string& path);
/// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, const unsigned char* data, size_t size);
/// Copies a folder tree (text content only, a few MB).
void CopyTree(const std::string& from, const std::string& to);
/// Drops log output below Off and the stderr sink: refusals are the expected outcome.
void QuietLogs();

}  // namespace wf::fuzz
