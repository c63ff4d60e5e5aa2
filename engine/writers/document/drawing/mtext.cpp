// One text token as a DXF MTEXT entity: its insertion point, height and rotation in drawing
// units, its colour in the true-colour kinds, and its text in the drawing's code page
// (Windows-1252) behind an inline font code.
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/fontstyles.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/writers/document/drawing/drawing.h"
#include "engine/writers/document/graphics/acicolour.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

// Readers take at most this many characters per text group; longer texts go into group-3
// chunks before the final group 1.
constexpr std::size_t kMTextChunk = 250;
// A font name longer than this is cut, so that the font code fits one chunk.
constexpr std::size_t kMTextFontName = 200;

bool MTextIsControl(std::uint32_t c) { return c < 0x20 || c == 0x7F; }

// Whether `word` is one of the words of `name` (split at anything but letters and digits).
bool MTextHasWord(const std::u16string& name, std::u16string_view word) {
  std::size_t at = 0;
  while (at < name.size()) {
    std::size_t end = at;
    while (end < name.size() && (std::isalnum(name[end] < 128 ? name[end] : 0) != 0)) ++end;
    if (end > at && std::u16string_view(name).substr(at, end - at) == word) return true;
    at = end + 1;
  }
  return false;
}

// The text as MTEXT pieces that no chunk boundary may cut: "\", "{" and "}" escaped, controls
// dropped, 0x80 to 0x9F and codes from 0xFF on as "\U+" with four hexadecimal digits, the rest
// as its Windows-1252 (here: Latin-1) byte.
void MTextPieces(const std::u16string& text, std::vector<std::string>& pieces) {
  for (const char16_t c : text) {
    if (MTextIsControl(c)) continue;
    if (c == u'\\' || c == u'{' || c == u'}') {
      pieces.push_back(std::string("\\") + static_cast<char>(c));
    } else if (c >= 0xFF || (c >= 0x80 && c <= 0x9F)) {
      static const char kHex[] = "0123456789ABCDEF";
      std::string escape = "\\U+";
      for (int shift = 12; shift >= 0; shift -= 4) escape += kHex[(c >> shift) & 0xF];
      pieces.push_back(escape);
    } else {
      pieces.emplace_back(1, static_cast<char>(c));
    }
  }
}

// The font name as the font code holds it: Windows-1252, without the style words of "Bold
// Italic" at its end, without the code's delimiters and controls.
std::string MTextFontName(const std::u16string& name) {
  const std::string narrowed = GetFontNameWithoutStyles("Bold Italic", NarrowToWindows1252(name));
  std::string out;
  for (const char c : narrowed) {
    const auto byte = static_cast<unsigned char>(c);
    if (MTextIsControl(byte) || c == '\\' || c == '{' || c == '}' || c == '|' || c == ';') continue;
    if (out.size() < kMTextFontName) out += c;
  }
  return out;
}

}  // namespace

void PDF2Document::TokenToMText(std::int32_t handle, Token& token, bool rgbColours, double x, double yTop,
                                double yBottom) {
  const Options& options = document->GetOptions();
  // Geometry in points.
  const double g = std::fabs(yTop - yBottom);
  double h = 17 * g / 23;
  double X = x;
  double topLeftY = yTop - 2 * g / 23;
  const bool rotated = token.rotation > 0;
  double r = 0;
  if (rotated) {
    const double s = 21 * g / 23;
    r = token.rotation * 3.14159265359 / 180;
    X = x - std::sin(r) * s;
    topLeftY = std::cos(r) * s + yBottom;
  }
  const double f = token.averageHeight;
  if (f > 2 && g > f) h = 17 * f / 23;
  // A token set narrower than its text measures gets a smaller height.
  const double w = GetTokenTextWidth(token);
  if (w > 5) {
    const double ratio = std::fabs(static_cast<double>(token.right) - token.left) / w;
    if (ratio < 1) {
      h = ratio * h;
      topLeftY = std::cos(r) * (21 * g / 23) * (ratio + 1) / 2 + yBottom;
    }
  }
  FontDataPtr font;
  if (!token.charFonts.empty() && token.charFonts.front() >= 2)
    font = document->GetFontTracker().GetFont(static_cast<std::uint32_t>(token.charFonts.front()));

  std::string out = "  0\nMTEXT\n  5\n" + std::to_string(handle) + "\n 100\nAcDbEntity\n  8\nT\n";
  if (rgbColours && font) {
    const std::uint32_t rgb = font->colour & 0xFFFFFF;
    out += " 62\n" + std::to_string(GetNearestACIColor(rgb)) + "\n 420\n" + std::to_string(rgb) + "\n";
  }
  if (font && font->name.find(u"Courier") != std::u16string::npos) h *= 0.8;
  const bool millimetres = options.GetACADUnitsMM();
  dxfDecimals = millimetres ? 1 : 3;
  const double k = dxfScale;
  const double x1 = options.GetTransitionX() + k * X;
  const double y1 = options.GetTransitionY() + k * (rotated ? topLeftY : yBottom);
  out += " 100\nAcDbMText\n 10\n" + FormatFixed(x1, dxfDecimals) + "\n 20\n" + FormatFixed(y1, dxfDecimals) +
         "\n 30\n0.0\n 40\n" + FormatFixed(k * h, dxfDecimals);
  if (rotated) {
    out += "\n 50\n" + std::to_string(token.rotation) + ".0\n 71\n     1";
  } else {
    out += "\n 71\n     7";
  }

  // The text value: the font code, the text, the font group's end; cut into chunks between
  // pieces.
  std::vector<std::string> pieces;
  if (font) {
    const bool italic = MTextHasWord(font->name, u"Italic") || font->isItalic;
    pieces.push_back("{\\f" + MTextFontName(font->name) + "|b0|i" + (italic ? "1" : "0") + "|c0|p18;");
  }
  MTextPieces(token.text, pieces);
  if (font) pieces.emplace_back("}");
  std::string chunk;
  for (const std::string& piece : pieces) {
    if (!chunk.empty() && chunk.size() + piece.size() > kMTextChunk) {
      out += "\n  3\n" + chunk;
      chunk.clear();
    }
    chunk += piece;
  }
  out += "\n  1\n" + chunk + "\n";
  rtfBody << out;
}

}  // namespace Velmora::Tolk
