#pragma once
// The two text encoders every writer of editable documents shares: the narrowing of a wide
// text to Windows-1252, the code page RTF readers assume when a file names none, and the text
// of XML package parts.
#include <string>
#include <string_view>

namespace Velmora::Tolk {

// The Windows-1252 byte of a character, or 0 when the code page has none for it (U+0000 too).
unsigned char Windows1252Byte(char16_t c);

// Each character as its Windows-1252 byte; a character the code page lacks becomes "?".
std::string NarrowToWindows1252(std::u16string_view text);

// Text for an XML element or attribute value, in UTF-8: "&", "<", ">", "\"" and "'" as
// entities; what XML 1.0 does not allow (C0 controls but tab, line feed and carriage return;
// U+FFFE, U+FFFF) left out; an unpaired surrogate as U+FFFD. Never fails.
void AppendXmlText(std::u16string_view text, std::string& out);
std::string XmlText(std::u16string_view text);

}  // namespace Velmora::Tolk
