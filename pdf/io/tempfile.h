#pragma once
// A new file in the library's temporary folder (see GetTempFilePath), created 0600 with
// exclusive creation, read and written like IO::File, and deleted when the stream is
// destroyed. Kinds in use: "swp"/"cos" (swap store), "osm"/"cos" (object streams),
// "sarn"/"pdf" (saving a document).
#include <string_view>

#include "pdf/io/file.h"

namespace Velmora::Mosk::IO {

class TempFile : public File {
 public:
  // ERR_NOT_INITIALIZED before the file layer's start-up; ERR_FILE_CREATE when another
  // process took the name in the meantime.
  TempFile(std::string_view kind, std::string_view extension);
  TempFile(std::u16string_view kind, std::u16string_view extension);
  ~TempFile() override;

  bool IsReadOnly() const override { return false; }
};

}  // namespace Velmora::Mosk::IO
