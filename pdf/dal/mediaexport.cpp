/*
 * Probes an export's target path before any bytes are fetched, and trims icon names by a fixed set
 * of characters.
 */
#include "pdf/dal/mediaexport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "pdf/error.h"

namespace Velmora::Mosk::DAL {

namespace {

bool IsClassicSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void CheckExportTarget(const Mosk::String& path, const char* function) {
  const std::filesystem::path target(std::string(path.data(), path.size()));
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return;  // nothing there: the export creates it
  // Opened for writing without O_TRUNC: the check changes nothing of the file.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // A folder fails here with EISDIR; O_NONBLOCK makes a FIFO without a reader fail with ENXIO
  // instead of blocking the export.
  if (fd < 0) throw Error(ERR_FILE_OPEN, function, __LINE__, errno, target.string());
  ::close(fd);
}

Mosk::String TrimClassicSpace(const Mosk::String& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsClassicSpace(text[first])) ++first;
  while (last > first && IsClassicSpace(text[last - 1])) --last;
  // For " Tag\n", size 5, first stops at 1 and last at 4, leaving three characters; all-blank text
  // ends with first equal to last, a count of 0.
  return text.substr(first, last - first);
}

}  // namespace Velmora::Mosk::DAL
