/*
 * Loops over POSIX write and read until the whole job is done, since one call may move fewer bytes
 * than asked.
 */
#include "so/posix/descritores.hpp"

#include <unistd.h>

#include <cerrno>

namespace quelmo::so::posix {

int escrever_tudo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ler_tudo(int fd, std::string& dados) {
  char buf[65536];
  while (true) {
    const auto n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure stay in dados, after what it already held.
      return errno;
    }
    if (n == 0) return 0;
    dados.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace quelmo::so::posix
