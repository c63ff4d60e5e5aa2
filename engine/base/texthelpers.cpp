#include "engine/base/texthelpers.h"

#include "engine/base/error.h"

namespace Velmora::Tolk {

namespace {
[[noreturn]] void Todo(const char* f) { throw Error(f, ERR_NOT_IMPLEMENTED, __LINE__); }
}  // namespace

std::u16string ToLower(std::u16string_view) { Todo("Velmora::Tolk::ToLower"); }
bool EqualsNoCase(std::u16string_view, std::u16string_view) { Todo("Velmora::Tolk::EqualsNoCase"); }
void ReplaceAll(std::u16string&, std::u16string_view, std::u16string_view) {
  Todo("Velmora::Tolk::ReplaceAll");
}
bool IsSpaceChar(char16_t) { Todo("Velmora::Tolk::IsSpaceChar"); }
void EscapeXmlText(std::u16string_view, std::string&) { Todo("Velmora::Tolk::EscapeXmlText"); }
std::string EscapeXmlText(std::u16string_view) { Todo("Velmora::Tolk::EscapeXmlText"); }
std::int32_t FindUrlStart(std::u16string_view, std::int32_t) { Todo("Velmora::Tolk::FindUrlStart"); }
void ReverseRightToLeftText(std::u16string&) { Todo("Velmora::Tolk::ReverseRightToLeftText"); }
std::string StreamReadAt(std::size_t, std::ostream&, std::int64_t) { Todo("Velmora::Tolk::StreamReadAt"); }
void StreamReadAt(std::size_t, std::ostream&, std::string&, std::int64_t) {
  Todo("Velmora::Tolk::StreamReadAt");
}
bool StreamEndsWith(std::ostream&, std::string_view) { Todo("Velmora::Tolk::StreamEndsWith"); }
bool StreamIsNotEmpty(std::ostream&) { Todo("Velmora::Tolk::StreamIsNotEmpty"); }
void StreamRemoveTail(std::size_t, std::ostream&) { Todo("Velmora::Tolk::StreamRemoveTail"); }
bool StreamReplaceTail(std::string_view, std::ostream&, std::string_view) {
  Todo("Velmora::Tolk::StreamReplaceTail");
}
void TakeStreamString(std::ostream&, std::string&) { Todo("Velmora::Tolk::TakeStreamString"); }
std::string TakeStreamString(std::ostream&) { Todo("Velmora::Tolk::TakeStreamString"); }
bool Str2Int(std::string_view, std::int32_t&) { Todo("Velmora::Tolk::Str2Int"); }
bool Str2Int(std::u16string_view, std::int32_t&) { Todo("Velmora::Tolk::Str2Int"); }
bool Str2Double(std::string_view, double&) { Todo("Velmora::Tolk::Str2Double"); }
bool Str2Double(std::u16string_view, double&) { Todo("Velmora::Tolk::Str2Double"); }
double Str2Double(std::string_view) { Todo("Velmora::Tolk::Str2Double"); }
std::tm TimeLocal() { Todo("Velmora::Tolk::TimeLocal"); }
void FormatIsoDate(const std::tm&, std::string&) { Todo("Velmora::Tolk::FormatIsoDate"); }
void FormatIsoTime(const std::tm&, std::string&) { Todo("Velmora::Tolk::FormatIsoTime"); }

}  // namespace Velmora::Tolk
