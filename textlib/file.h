#pragma once
// The two file functions the document and the font lookup read their files with.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace Velmora::Fenn {

// Opens a file (path in UTF-8) in `mode` ("rb") and returns the handle, which the caller
// closes. Throws ERR_FILE_OPEN with errno as the secondary code and the path as the
// description.
std::FILE* FileOpen(const std::string& path, const char* mode);
// The same for a UTF-16 path.
std::FILE* FileOpen(std::u16string_view path, const char* mode);

// Reads a whole file into `buffer` (released first, left empty on failure) and returns its
// size. An empty path: ERR_WRONG_PARAM; an empty file: ERR_WRONG_FORMAT; seek, size or read
// failures, and files too large for the 32-bit size: ERR_FILE_IO.
std::int32_t FileGetContent(std::unique_ptr<std::uint8_t[]>& buffer, std::u16string_view path);
std::int32_t FileGetContent(std::unique_ptr<std::uint8_t[]>& buffer, const std::string& path);

}  // namespace Velmora::Fenn
