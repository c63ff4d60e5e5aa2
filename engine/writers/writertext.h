#pragma once
// The text encoders the writers share: the narrowing of a wide text to Windows-1252, the code
// page RTF readers assume when a file names none, the end of an RTF control word before text,
// the text of XML package parts, and the text and link addresses of HTML pages.
#include <string>
#include <string_view>

namespace Velmora::Tolk {

// The Windows-1252 byte of a character, or 0 when the code page has none for it (U+0000 too).
unsigned char Windows1252Byte(char16_t c);

// Each character as its Windows-1252 byte; a character the code page lacks becomes "?".
std::string NarrowToWindows1252(std::u16string_view text);

// Whether `rtf` ends in a control word (a backslash, letters, an optional parameter) that no
// delimiter has ended yet: text written straight after it would be read as more of its name or
// parameter ("\i0" then "12" reads as "\i012"). Only the last 64 bytes are looked at.
bool RtfEndsInControlWord(std::string_view rtf);
// Appends the space that ends such a control word, if `rtf` ends in one.
void EndRtfControlWord(std::string& rtf);

// Text for an XML element or attribute value, in UTF-8: "&", "<", ">", "\"" and "'" as
// entities; what XML 1.0 does not allow (C0 controls but tab, line feed and carriage return;
// U+FFFE, U+FFFF) left out; an unpaired surrogate as U+FFFD. Never fails.
void AppendXmlText(std::u16string_view text, std::string& out);
std::string XmlText(std::u16string_view text);

// UTF-8 `text` with "&", "<", ">", "\"" and "'" written as character references for HTML.
std::string EscapeHTML(std::string_view text);

// The bytes of `text` as a URL: every byte but the unreserved ones (letters, digits, "-", ".",
// "_", "~") and those in `kept` percent-encoded with upper-case hexadecimal digits.
std::string PercentEncode(std::string_view text, std::string_view kept = {});

}  // namespace Velmora::Tolk
