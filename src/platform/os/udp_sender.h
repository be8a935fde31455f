// Datagrams to a port on this machine's loopback address, and nowhere else: for live feeds to
// programs the player runs beside the game (dashboards). Desktop only; in the browser Open
// always fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wf {

class UdpSender {
 public:
  UdpSender() = default;
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  /// Opens a socket that sends to 127.0.0.1:`port`; false with the reason in `error`.
  bool Open(uint16_t port, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  /// Sends one datagram; false when it could not be sent (nobody listening is not an error
  /// the sender can see: datagrams to a closed port are simply lost).
  bool Send(const void* data, size_t size);

 private:
  int fd_ = -1;
  [[maybe_unused]] uint16_t port_ = 0;  // unused in the browser, which has no sockets
};

}  // namespace wf
