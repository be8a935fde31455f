/*
 * Loads a whole file into memory through one descriptor, so the type and size checks apply to the
 * same file that is then read. The text gathers in a local string and reaches the caller only
 * after the last check, so a failure leaves the caller's string empty.
 */
#include "platform/store/text_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

// Without a NUL byte, offset ends up as npos, not 0.
bool HasNulByte(const std::string& text, size_t& offset) {
  offset = text.find('\0');
  return offset != std::string::npos;
}

TextFileStatus ReadTextFile(const std::string& path, std::string& out, std::string& why, size_t maxBytes) {
  out.clear();
  // Non-blocking so that opening a FIFO with no writer returns at once; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist there.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    why = missing ? "file not found" : fmt::format("cannot be read: {0}", std::strerror(errno));
    return missing ? TextFileStatus::Missing : TextFileStatus::ReadError;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = fmt::format("cannot be read: {0}", std::strerror(errno));
    return TextFileStatus::ReadError;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return TextFileStatus::NotRegular;
  }
  // A file of exactly maxBytes passes; the message rounds down to whole megabytes, so 1 << 20
  // prints as 1 MB.
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = fmt::format("larger than {0} MB", maxBytes >> 20);
    return TextFileStatus::TooLarge;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    // One read may return fewer bytes than asked for, so each pass continues at done.
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = fmt::format("cannot be read: {0}", std::strerror(errno));
      return TextFileStatus::ReadError;
    }
    if (n == 0) break;  // shrank while reading: take what is there
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  // The file may have grown since fstat: one more byte tells.
  char extra;
  if (::read(fd, &extra, 1) > 0) {
    why = "changed while it was read";
    return TextFileStatus::ReadError;
  }
  size_t nul = 0;
  if (HasNulByte(text, nul)) {
    why = fmt::format("a NUL byte at offset {0} (not a text file)", nul);
    return TextFileStatus::HasNul;
  }
  out = std::move(text);
  return TextFileStatus::Ok;
}

}  // namespace wf
