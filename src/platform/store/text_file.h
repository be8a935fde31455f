// Reading the game's text files (scenes, templates, assets, input scripts, preferences)
// safely: only regular files (a FIFO or a device such as /dev/zero would block or never end),
// of a sane size, and with no NUL byte (a JSON reader would quietly drop what follows one).
#pragma once

#include <cstddef>
#include <string>

namespace wf {

/// Largest text file the game reads: the shipped levels are well under 1 MB.
constexpr size_t kMaxTextFileBytes = size_t(64) << 20;

enum class TextFileStatus { Ok, Missing, NotRegular, TooLarge, HasNul, ReadError };

/// Reads the whole file into `out`. On failure `why` says what is wrong ("not a regular
/// file", "larger than 64 MB", "a NUL byte at offset 12", ...).
TextFileStatus ReadTextFile(const std::string& path, std::string& out, std::string& why,
                            size_t maxBytes = kMaxTextFileBytes);

/// Whether text has a NUL byte; `offset` gets the first one's position.
bool HasNulByte(const std::string& text, size_t& offset);

}  // namespace wf
