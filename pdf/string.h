#pragma once
// The library's byte and UTF-16 strings, counted by the allocator. Paths inside the
// library are UTF-8 Strings.
#include <sstream>
#include <string>

#include "pdf/memory.h"

namespace Velmora::Mosk {

using String = std::basic_string<char, std::char_traits<char>, Memory::Allocator<char>>;
using WString = std::basic_string<char16_t, std::char_traits<char16_t>, Memory::Allocator<char16_t>>;
using OStringStream = std::basic_ostringstream<char, std::char_traits<char>, Memory::Allocator<char>>;
using IStringStream = std::basic_istringstream<char, std::char_traits<char>, Memory::Allocator<char>>;

inline String ToString(const std::string& s) { return String(s.data(), s.size()); }
inline std::string ToStdString(const String& s) { return std::string(s.data(), s.size()); }
inline WString ToWString(const std::u16string& s) { return WString(s.data(), s.size()); }
inline std::u16string ToU16String(const WString& s) { return std::u16string(s.data(), s.size()); }

}  // namespace Velmora::Mosk
