/*
 * Fills buffers with kernel random bytes, looping until the whole size is covered.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace Velmora::Platform {

void FillRandom(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    // A call can return fewer bytes than asked for, so the next one continues behind them.
    out += got;
    size -= static_cast<std::size_t>(got);
  }
}

std::uint64_t RandomU64() {
  std::uint64_t v = 0;
  FillRandom(&v, sizeof v);
  return v;
}

}  // namespace Velmora::Platform
