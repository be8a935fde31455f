/*
 * Sends single datagrams to a loopback port through a non-blocking socket. Open must succeed
 * before Send can deliver anything; the descriptor lives until the destructor closes it. Builds
 * for the browser or Windows get stubs that fail.
 */
#include "platform/os/udp_sender.h"

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace wf {

UdpSender::~UdpSender() {
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool UdpSender::Open(uint16_t port, std::string& error) {
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
  if (port == 0) {
    error = "port 0 is not a port to send to";
    return false;
  }
  // Close-on-exec keeps child programs from inheriting the socket. On failure the descriptor stays
  // negative, so IsOpen and Send both report false.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
    return false;
  }
  port_ = port;
  return true;
#else
  (void)port;
  error = "no UDP in this build";
  return false;
#endif
}

bool UdpSender::Send(const void* data, size_t size) {
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
  if (fd_ < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // Port and address go out in network byte order, hence htons and htonl.
  to.sin_port = htons(port_);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Non-blocking: a full socket buffer drops this packet rather than stalling the frame.
  return ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(size);
#else
  (void)data;
  (void)size;
  return false;
#endif
}

}  // namespace wf
