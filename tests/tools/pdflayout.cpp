// pdflayout: analyses the pages of a PDF as a conversion document and prints what the page
// input made of them, for golden tests and for comparisons with other text extractors.
//
//   pdflayout [-f FIRST] [-l LAST] [-upw PASSWORD] [-opt KEY=VALUE]...
//             [-glyphs | -bbox | -tokens | -graphics | -objects] [-lines] [-tables] [-spreadsheet]
//             [-seq | -doc | -text] [-ocr] FILE...
//
// The document is opened with the default options (each -opt sets one by its key), every page
// is selected, and pages FIRST to LAST (all without -f and -l) are analysed. Per page:
//   PAGE <n> <width> <height> rot=<r> kind=<k> skipped=<operators left out>
// then, with -glyphs, one line per glyph in reading order (before the lines of the other modes
// when one is given too, as with -bbox -glyphs):
//   GLYPH <order> <x> <y> <w> <h> rot=<r> colour=<AARRGGBB> "<c>"
// with -bbox one line per word of the selected, non-blank text tokens (a token's text cut at its
// spaces and where a superscript or subscript run starts or ends, as a raised or lowered run is
// a word of its own to other extractors), its box from its characters' x positions and its
// token's top and baseline (a word inside a token ends where its last glyph ends, and a raised
// or lowered word takes its own glyphs' top and baseline):
//   WORD <xMin> <yMin> <xMax> <yMax> "<text>" [link="<address>"]
// (the address that of the token's link record holding a character of the word, a web link of
// the page or an address written in the text);
// after the words of a token, one line per run of its characters that horizontal graphic lines
// underline or strike out (found as the document writer finds them):
//   UNDERLINE <xMin> <yMin> <xMax> <yMax> "<text>"    (or STRIKEOUT)
// and with -tokens the tokens themselves the same way, with TOKEN in front. -lines and -tables
// build the page structure (as the spreadsheet writers do with -spreadsheet) and print, -lines
// per row, top to bottom, its baseline, extent, kind and block (P paragraph, T table) and its
// tokens in x order joined by one space:
//   ROW <i> y=<baseline> x=<start>..<end> <P|T><block> fill=<f> "<text>"
// and -tables per table and per cell, rows and columns numbered from 1 inside the table as the
// column clustering looks them up (rows from the row sorter, columns from the clustered column
// lines), a cell's tokens joined in x order and its alignment that of its first token:
//   TABLE <t> rows=<r> cols=<c>
//   CELL <t> <row> <col> align=<0-3> "<text>"
// With -graphics the page is drawn with its vector graphics wanted as shapes, and the page's
// shape records are printed in drawing order (coordinates in twips, widths in EMU, colours 0x00BBGGRR), then its
// merged graphic lines (points), its background regions and the painting operators whose lines
// became underlines or strike-outs:
//   SHAPE <kind> <x0> <y0> <x1> <y1> w=<EMU> colour=<BBGGRR> order=<n>
//   HLINE <start> <end> y=<position> op=<n>
//   VLINE <start> <end> x=<position> op=<n>
//   REGION <left> <top> <right> <bottom> order=<n>
//   SUPPRESS op=<n> x=<x> y=<y>
// With -objects form fields are taken as control tokens, and the page's object tokens (their
// picture's size in samples, its turn and flip, the shown part as fractions), control tokens
// (type, style, option group, box and texts) and web links are printed in token order, after
// the content analyser's answers for the page:
//   CONTENT text=<0|1> images=<0|1>
//   OBJECT <x0> <y0> <x1> <y1> <w>x<h> angle=<a> flip=<f> crop=<l>,<t>,<w>,<h>
//   CONTROL <type> <style> group=<g> <x0> <y0> <x1> <y1> "<text>"...
//   LINK <x0> <y0> <x1> <y1> "<address>"
// then the clip outlines of its pictures, in twips: the picture's size, the vertices from its
// top-left corner:
//   CLIP id=<picture> outline=<o> order=<n> <w>x<h> <x>,<y>...
// Coordinates are
// points with two decimals, y down from the top of the page as shown. Text is UTF-8 with '"'
// and '\' escaped and characters below U+0020 as \uXXXX. A page that fails prints
//   ERROR <file> page=<n> error="<the error's one-line text>"
// With -ocr the OCR mode is yes for the run: every page is recognised when its structure is
// built, before any output. -objects also prints the page's picture regions after its other
// lines, with their kind (1 a picture zone of a recognised page) and the bytes of their JPEG picture:
//   PICTURE <left> <top> <right> <bottom> kind=<k> jpeg=<bytes>
// Given several files, it analyses them one after the other in the one run, each file's output
// after a line FILE <path> (with -text that line follows the last page's form feed directly).
// The exit status is 0 when every page was analysed, 1 otherwise, 2 for a wrong command line.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/basiccontentanalyzer.h"
#include "engine/input/controltoken.h"
#include "engine/input/draw.h"
#include "engine/input/image.h"
#include "engine/input/ocr.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Tolk = Velmora::Tolk;
namespace Mosk = Velmora::Mosk;

enum class LayoutMode { kPages, kWords, kTokens, kGraphics, kObjects };

std::string LayoutQuote(const std::u16string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // A lone surrogate is written as the replacement character.
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out += '"';
  return out;
}

// A page's glyphs by their left edge and character, to find the glyph behind a character of a
// token: a word that ends inside its token ends where its last glyph ends, not where the next
// character starts (which also holds the character spacing), and a raised or lowered word
// stands on its own glyphs' baseline rather than on its token's.
struct LayoutGlyphPlace {
  float y, width, height;
};
using LayoutGlyphPlaces = std::map<std::pair<float, char16_t>, std::vector<LayoutGlyphPlace>>;

// The glyph of character `index` of `token`: of the glyphs at its x with its character, the one
// whose baseline is nearest to the token's, within the token's reach; null when there is none.
const LayoutGlyphPlace* LayoutFindGlyph(const Tolk::Token& token, std::size_t index,
                                        const LayoutGlyphPlaces& places) {
  if (index >= token.charX.size() || index >= token.text.size()) return nullptr;
  const auto found = places.find({token.charX[index], token.text[index]});
  if (found == places.end()) return nullptr;
  const double reach = static_cast<double>(token.baseline) - token.top;
  const LayoutGlyphPlace* best = nullptr;
  for (const LayoutGlyphPlace& place : found->second) {
    if (place.y < token.top || place.y > token.baseline + reach) continue;
    if (!best || std::fabs(place.y - token.baseline) < std::fabs(best->y - token.baseline)) best = &place;
  }
  return best;
}

void LayoutPrintWords(const Tolk::Token& token, const LayoutGlyphPlaces& places) {
  const std::u16string& text = token.text;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u' ') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != u' ') ++end;
    bool inRun = false;
    for (const Tolk::ScriptRun& run : token.scriptRuns) {
      const auto first = static_cast<std::size_t>(run.first), after = static_cast<std::size_t>(run.last) + 1;
      if (first > i && first < end) end = first;
      if (after > i && after < end) end = after;
      if (first <= i && i < after) inRun = true;
    }
    const double xMin = i < token.charX.size() ? token.charX[i] : token.left;
    double xMax = token.textRight;
    if (end < text.size() && end < token.charX.size()) {
      const LayoutGlyphPlace* last = LayoutFindGlyph(token, end - 1, places);
      xMax = last ? token.charX[end - 1] + last->width : token.charX[end];
    }
    double top = token.top, baseline = token.baseline;
    if (inRun) {
      double runTop = 0, runBaseline = 0;
      bool all = true;
      for (std::size_t k = i; k < end && all; ++k) {
        const LayoutGlyphPlace* place = LayoutFindGlyph(token, k, places);
        if (!place) {
          all = false;
        } else if (k == i) {
          runTop = place->y - place->height;
          runBaseline = place->y;
        } else {
          runTop = std::min(runTop, double(place->y) - place->height);
          runBaseline = std::max(runBaseline, double(place->y));
        }
      }
      if (all) {
        top = runTop;
        baseline = runBaseline;
      }
    }
    // Link records number the token's characters from 1, both ends included.
    std::string link;
    for (std::int32_t k = 0; k < std::clamp(token.linkCount, 0, 2) && link.empty(); ++k) {
      const Tolk::TokenLink& record = token.links[k];
      if (record.firstChar <= static_cast<std::int32_t>(end) && record.lastChar > static_cast<std::int32_t>(i))
        link = " link=" + LayoutQuote(record.address);
    }
    std::printf("WORD %.2f %.2f %.2f %.2f %s%s\n", xMin, top, xMax, baseline,
                LayoutQuote(text.substr(i, end - i)).c_str(), link.c_str());
    i = end;
  }
}

// The tokens in x order, their texts joined by one space.
std::string LayoutJoined(std::vector<const Tolk::Token*> tokens) {
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const Tolk::Token* a, const Tolk::Token* b) { return a->left < b->left; });
  std::u16string text;
  for (const Tolk::Token* t : tokens) {
    if (!text.empty()) text += u' ';
    text += t->text;
  }
  return LayoutQuote(text);
}

bool LayoutLive(const Tolk::Token& t) { return t.kind == Tolk::Token::kText && t.isSelected; }

void LayoutPrintStructure(Tolk::Tokenizer& analyser, bool lines, bool tables) {
  Tolk::LineSorter& rows = *analyser.rows;
  if (lines) {
    std::map<const Tolk::Line*, std::vector<const Tolk::Token*>> rowTokens;
    for (const Tolk::Token* t = analyser.firstToken; t; t = t->next) {
      if (LayoutLive(*t)) rowTokens[&*rows.GetLineWithValue(Tolk::LayoutCoordinate(t->baseline))].push_back(t);
    }
    int i = 0;
    for (const Tolk::Line& row : *rows.lines) {
      std::printf("ROW %d y=%d x=%d..%d %c%d fill=%.2f %s\n", ++i, row.position, row.start, row.end,
                  row.isParagraphRow ? 'P' : 'T', row.blockIndex, row.fill, LayoutJoined(rowTokens[&row]).c_str());
    }
  }
  if (!tables) return;
  for (std::size_t t = 0; t < analyser.tableColumns.size() && analyser.tableColumns[t]; ++t) {
    const auto table = static_cast<std::int32_t>(t);
    Tolk::LineSorter& columns = *analyser.tableColumns[t]->left;
    std::int32_t first = -1, count = 0, index = 0;
    for (const Tolk::Line& row : *rows.lines) {
      if (!row.isParagraphRow && row.blockIndex == table) {
        if (first < 0) first = index;
        ++count;
      }
      ++index;
    }
    std::printf("TABLE %d rows=%d cols=%u\n", table, count, columns.lineCount);
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<const Tolk::Token*>> cells;
    for (const Tolk::Token* token = analyser.firstToken; token; token = token->next) {
      if (!LayoutLive(*token) || token->isParagraphLine || token->blockIndex != table) continue;
      const std::int32_t row = rows.GetClosestLineIndex(Tolk::LayoutCoordinate(token->baseline), 0) - first + 1;
      const std::int32_t column =
          columns.GetClosestLineIndex(Tolk::LayoutCoordinate((double(token->textRight) + token->left) * 0.5),
                                      token->isNumber ? 1 : 0) + 1;
      cells[{row, column}].push_back(token);
    }
    for (auto& [cell, tokens] : cells) {
      const Tolk::Token* leftmost = *std::min_element(
          tokens.begin(), tokens.end(), [](const Tolk::Token* a, const Tolk::Token* b) { return a->left < b->left; });
      std::printf("CELL %d %d %d align=%d %s\n", table, cell.first, cell.second, leftmost->columnAlignment,
                  LayoutJoined(tokens).c_str());
    }
  }
}

// The runs of a token's characters drawn with an underlined or struck-out font.
void LayoutPrintLineRuns(const Tolk::Token& token, Tolk::FontTracker& fonts) {
  const std::size_t n = std::min(token.text.size(), std::min(token.charFonts.size(), token.charX.size()));
  std::size_t i = 0;
  while (i < n) {
    const Tolk::FontDataPtr font = fonts.GetFont(static_cast<std::uint32_t>(std::max(token.charFonts[i], 0)));
    const int kind = !font ? 0 : font->isUnderlined ? 1 : font->isStrikeOut ? 2 : 0;
    std::size_t end = i + 1;
    while (end < n) {
      const Tolk::FontDataPtr next =
          fonts.GetFont(static_cast<std::uint32_t>(std::max(token.charFonts[end], 0)));
      const int nextKind = !next ? 0 : next->isUnderlined ? 1 : next->isStrikeOut ? 2 : 0;
      if (nextKind != kind) break;
      ++end;
    }
    if (kind != 0) {
      const double xMax = end < n ? token.charX[end] : token.textRight;
      std::printf("%s %.2f %.2f %.2f %.2f %s\n", kind == 1 ? "UNDERLINE" : "STRIKEOUT",
                  static_cast<double>(token.charX[i]), static_cast<double>(token.top), xMax,
                  static_cast<double>(token.baseline), LayoutQuote(token.text.substr(i, end - i)).c_str());
    }
    i = end;
  }
}

void LayoutPrintObjects(Tolk::Page& page) {
  for (const Tolk::Token* token = page.tokenizer ? page.tokenizer->firstToken : nullptr; token; token = token->next) {
    if (token->isBlank) continue;
    if (token->kind == Tolk::Token::kObject) {
      const std::uint32_t w = token->object ? token->object->width : 0, h = token->object ? token->object->height : 0;
      std::int32_t angle = 0;
      bool flip = false;
      if (const auto* pdfPage = dynamic_cast<const Tolk::PDF::Page*>(&page)) {
        for (const auto& placed : pdfPage->picturePlacements) {
          if (placed.order != token->drawOrder) continue;
          angle = placed.angle;
          flip = placed.flip;
        }
      }
      std::printf("OBJECT %.2f %.2f %.2f %.2f %ux%u angle=%d flip=%d crop=%.4f,%.4f,%.4f,%.4f\n",
                  static_cast<double>(token->left), static_cast<double>(token->top),
                  static_cast<double>(token->right), static_cast<double>(token->baseline), w, h, angle, flip ? 1 : 0,
                  token->cropLeft, token->cropTop, token->cropWidth, token->cropHeight);
    } else if (const auto* control = dynamic_cast<const Tolk::ControlToken*>(token)) {
      std::string texts;
      for (const std::u16string& text : control->texts) texts += " " + LayoutQuote(text);
      std::printf("CONTROL %d %u group=%d %.2f %.2f %.2f %.2f%s\n", control->controlType,
                  static_cast<unsigned>(control->style), control->selection, static_cast<double>(control->left),
                  static_cast<double>(control->top), static_cast<double>(control->right),
                  static_cast<double>(control->baseline), texts.c_str());
    }
  }
  for (const Tolk::Page::LinkArea& link : page.linkAreas) {
    std::u16string address(link.address.begin(), link.address.end());
    for (std::size_t i = 0; i < link.address.size(); ++i) address[i] = static_cast<unsigned char>(link.address[i]);
    std::printf("LINK %.2f %.2f %.2f %.2f %s\n", link.left, std::min(link.y1, link.y2), link.right,
                std::max(link.y1, link.y2), LayoutQuote(address).c_str());
  }
  const auto* pdfPage = dynamic_cast<const Tolk::PDF::Page*>(&page);
  if (!pdfPage) return;
  // Each outline's records: its picture's size first, then its vertices.
  const auto& points = pdfPage->clipOutlines;
  for (std::size_t k = 0; k < points.size();) {
    const Tolk::PDF::Page::ClipPoint& head = points[k];
    std::printf("CLIP id=%d outline=%d order=%d %dx%d", head.id, head.outline, head.order, head.x, head.y);
    for (++k; k < points.size() && points[k].id == head.id && points[k].outline == head.outline; ++k)
      std::printf(" %d,%d", points[k].x, points[k].y);
    std::printf("\n");
  }
}

void LayoutPrintGraphics(Tolk::Page& page) {
  for (Tolk::Iterator<std::list<Tolk::Shape>> it = page.firstShape; !it.IsEnd(); --it) {
    const Tolk::Shape& shape = *it;
    std::printf("SHAPE %d %d %d %d %d w=%d colour=%06X order=%d\n", shape.kind, shape.x0, shape.y0, shape.x1,
                shape.y1, shape.width, static_cast<unsigned>(shape.colour), shape.order);
  }
  const auto lines = [](const char* name, const char* axis, const std::vector<Tolk::GraphicLine>& list,
                        std::int32_t count) {
    for (std::int32_t k = 0; k < count && static_cast<std::size_t>(k) < list.size(); ++k) {
      const Tolk::GraphicLine& line = list[static_cast<std::size_t>(k)];
      std::printf("%s %.2f %.2f %s=%.2f op=%d\n", name, line.start, line.end, axis, line.position,
                  line.index);
    }
  };
  lines("HLINE", "y", page.HorGraphicLines, page.HorGraphicLineCount);
  lines("VLINE", "x", page.VertGraphicLines, page.VertGraphicLineCount);
  for (const Tolk::BackgroundRegion& region : page.backgroundRegions) {
    std::printf("REGION %d %d %d %d order=%d\n", region.left, region.top, region.right, region.bottom,
                region.order);
  }
  for (const Tolk::LineSuppression& entry : page.lineSuppressions) {
    std::printf("SUPPRESS op=%d x=%d y=%d\n", entry.operatorIndex, entry.x, entry.y);
  }
}

std::string LayoutErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Tolk::Error& e) {
    return e.ToString();
  } catch (const Mosk::Error& e) {
    return e.ToString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string LayoutEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One line per text entry of a paragraph sequence: line, column, paragraph (P) or table (T)
// with its block, the alignment and the text; header and footer entries marked. An entry of a
// column paragraph is followed by its record's number, its column and its mark, and a record's
// columns (left and width in twips) come before its first entry.
void LayoutPrintSequence(const Tolk::Token* head, const std::vector<Tolk::ColumnParagraph>& records) {
  std::vector<bool> shown(records.size(), false);
  for (const Tolk::Token* t = head; t; t = t->next) {
    if (t->kind != Tolk::Token::kText) continue;
    const std::int32_t record = t->columnParagraphIndex;
    if (record >= 1 && static_cast<std::size_t>(record) <= records.size() && !shown[record - 1]) {
      shown[record - 1] = true;
      std::string columns;
      for (const Tolk::ColumnParagraphColumn& c : records[record - 1].columns) {
        if (!columns.empty()) columns += ',';
        columns += std::to_string(c.left) + ":" + std::to_string(c.width);
      }
      std::printf("COLPAR %d %s\n", record, columns.c_str());
    }
    std::printf("SEQ %d %d %c%d align=%d %s%s\n", t->lineIndex, t->columnIndex, t->isParagraphLine ? 'P' : 'T',
                t->blockIndex, t->alignment, LayoutQuote(t->text).c_str(),
                t->headerFooterKind == 1 ? " HEADER" : t->headerFooterKind == 2 ? " FOOTER" : "");
    if (record != 0) std::printf("COL %d %d %d\n", record, t->paragraphColumn, t->columnParagraphMark);
  }
}

// The sequence as plain text: the entries of a line joined by one space, a blank line between
// paragraph blocks and tables, a form feed after the page.
void LayoutPrintText(const Tolk::Token* head) {
  std::string out;
  bool any = false;
  std::int32_t line = 0;
  std::int32_t block = 0;
  bool paragraph = false;
  for (const Tolk::Token* t = head; t; t = t->next) {
    if (t->kind != Tolk::Token::kText || t->text.empty()) continue;
    if (any && (t->blockIndex != block || t->isParagraphLine != paragraph)) {
      out += "\n\n";
    } else if (any && t->lineIndex != line) {
      out += '\n';
    } else if (any) {
      out += ' ';
    }
    std::string text = LayoutQuote(t->text);
    // Unquoted and unescaped: the entry's characters as UTF-8.
    std::string plain;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() - 1 && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
      plain += text[i];
    }
    out += plain;
    any = true;
    line = t->lineIndex;
    block = t->blockIndex;
    paragraph = t->isParagraphLine;
  }
  if (any) out += '\n';
  out += '\f';
  std::fputs(out.c_str(), stdout);
}

struct LayoutRequest {
  std::uint32_t first = 1;
  std::uint32_t last = 0;
  bool havePassword = false;
  std::string password;
  std::vector<std::pair<std::string, std::string>> options;
  LayoutMode mode = LayoutMode::kPages;
  bool glyphs = false;
  bool lines = false;
  bool tables = false;
  bool spreadsheet = false;
  bool ocr = false;
  // 0 none, 1 -seq, 2 -doc, 3 -text.
  int sequence = 0;
  std::string file;
};

int LayoutRun(const LayoutRequest& request) {
  std::unique_ptr<Tolk::PDF::Document> document;
  try {
    Tolk::Options options;
    for (const auto& [key, value] : request.options) options.Load(Tolk::U8ToU16(key), Tolk::U8ToU16(value));
    if (request.ocr) options.SetOCRMode(2);
    std::shared_ptr<Mosk::COS::SecurityHandler> handler;
    if (request.havePassword)
      handler = std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(request.password.c_str()));
    auto pdf = std::make_shared<Mosk::DAL::Document>(
        std::make_shared<Mosk::IO::File>(request.file, false, true), handler, Mosk::DAL::DocumentOptions{});
    document = std::make_unique<Tolk::PDF::Document>(options, std::move(pdf), 0, nullptr);
    document->SelectAllPages();
    if (request.mode == LayoutMode::kGraphics) document->vectorGraphicsAsShapes = true;
  } catch (...) {
    std::printf("ERROR %s page=0 error=\"%s\"\n", request.file.c_str(),
                LayoutEscape(LayoutErrorText(std::current_exception())).c_str());
    return 1;
  }
  const std::shared_ptr<Tolk::Draw>& drawer = document->GetDrawer();
  const std::shared_ptr<Tolk::PDF::Draw> pdfDrawer = std::dynamic_pointer_cast<Tolk::PDF::Draw>(drawer);
  std::vector<std::string> glyphLines;
  LayoutGlyphPlaces glyphPlaces;
  if (request.mode == LayoutMode::kWords || request.glyphs) {
    drawer->glyphsSorted = [&glyphPlaces, &glyphLines, &request](const Tolk::GlyphList& list) {
      glyphPlaces.clear();
      glyphLines.clear();
      for (const Tolk::Glyph& glyph : list) {
        if (request.mode == LayoutMode::kWords)
          glyphPlaces[{glyph.x, static_cast<char16_t>(glyph.code)}].push_back({glyph.y, glyph.width, glyph.height});
        if (!request.glyphs) continue;
        char line[160];
        std::snprintf(line, sizeof line, "GLYPH %d %.2f %.2f %.2f %.2f rot=%d colour=%08X ", glyph.order,
                      static_cast<double>(glyph.x), static_cast<double>(glyph.y),
                      static_cast<double>(glyph.width), static_cast<double>(glyph.height), glyph.rotation,
                      static_cast<unsigned>(glyph.colour));
        glyphLines.push_back(line + LayoutQuote(std::u16string(1, static_cast<char16_t>(glyph.code))));
      }
    };
  }
  int status = 0;
  const std::uint32_t count = document->GetNumberOfPages();
  const std::uint32_t last = request.last == 0 || request.last > count ? count : request.last;
  for (std::uint32_t n = request.first; n <= last; ++n) {
    glyphLines.clear();
    glyphPlaces.clear();
    try {
      drawer->DrawSelectedPage(n, false, false, nullptr, request.mode == LayoutMode::kObjects ? 2 : 1);
      document->MarkAllSelectedTokens(n);
      const std::shared_ptr<Tolk::Page> page = document->GetPage(n);
      // Recognition may turn the page: it runs before the page line.
      if (request.ocr && page->tokenizer) page->tokenizer->BuildPageStructure(request.spreadsheet, false);
      if (request.sequence != 3)
        std::printf("PAGE %u %u %u rot=%u kind=%d skipped=%u\n", n, page->GetWidth(true), page->GetHeight(true),
                  page->GetPageRotation(), page->pageType, pdfDrawer ? pdfDrawer->GetSkippedOperators() : 0u);
      for (const std::string& line : glyphLines) std::printf("%s\n", line.c_str());
      const bool lineRuns = request.mode == LayoutMode::kWords || request.mode == LayoutMode::kGraphics;
      if (lineRuns && page->tokenizer) page->tokenizer->DetectUnderlinesFromLines(page->tokenizer->firstToken, page);
      if (request.mode == LayoutMode::kGraphics) LayoutPrintGraphics(*page);
      if (request.mode == LayoutMode::kObjects) {
        Tolk::PDF::BasicContentAnalyzer analyzer(document->GetPdfDocument());
        analyzer.Analyze(document->GetPDFPage(n)->GetPageDictionary());
        std::printf("CONTENT text=%d images=%d\n", analyzer.hasText ? 1 : 0, analyzer.hasImages ? 1 : 0);
        LayoutPrintObjects(*page);
      }
      if ((request.lines || request.tables) && page->tokenizer) {
        page->tokenizer->BuildPageStructure(request.spreadsheet, false);
        LayoutPrintStructure(*page->tokenizer, request.lines, request.tables);
      }
      if (request.sequence != 0 && page->tokenizer) {
        Tolk::Tokenizer& analyser = *page->tokenizer;
        analyser.BuildPageStructure(request.spreadsheet, request.sequence != 1);
        const Tolk::Token* head = request.sequence == 1 ? analyser.BuildParagraphs(false, page)
                                                        : analyser.BuildParagraphsForDocument(true, page);
        if (request.sequence == 3) {
          LayoutPrintText(head);
        } else {
          LayoutPrintSequence(head, analyser.columnParagraphs);
        }
      }
      if (request.mode == LayoutMode::kWords || request.mode == LayoutMode::kTokens) {
        for (const Tolk::Token* token = page->tokenizer ? page->tokenizer->firstToken : nullptr; token;
             token = token->next) {
          if (token->kind != Tolk::Token::kText || token->isBlank || !token->isSelected) continue;
          if (request.mode == LayoutMode::kWords) {
            LayoutPrintWords(*token, glyphPlaces);
            LayoutPrintLineRuns(*token, document->GetFontTracker());
          } else {
            std::printf("TOKEN %.2f %.2f %.2f %.2f %s\n", static_cast<double>(token->left),
                        static_cast<double>(token->top), static_cast<double>(token->textRight),
                        static_cast<double>(token->baseline), LayoutQuote(token->text).c_str());
          }
        }
      }
      if (request.mode == LayoutMode::kObjects) {
        for (const Tolk::BackgroundRegion& region : page->backgroundRegions) {
          if (region.kind == 0) continue;
          std::printf("PICTURE %d %d %d %d kind=%d jpeg=%" PRIu64 "\n", region.left, region.top, region.right,
                      region.bottom, region.kind, region.picture.size);
        }
      }
    } catch (...) {
      std::printf("ERROR %s page=%u error=\"%s\"\n", request.file.c_str(), n,
                  LayoutEscape(LayoutErrorText(std::current_exception())).c_str());
      status = 1;
    }
    std::fflush(stdout);
  }
  return status;
}

bool LayoutReadNumber(const char* text, std::uint32_t& value) {
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  return error == std::errc() && rest == end && value != 0;
}

int LayoutUsage() {
  std::fprintf(stderr,
               "usage: pdflayout [-f FIRST] [-l LAST] [-upw PASSWORD] [-opt KEY=VALUE]... "
               "[-glyphs | -bbox | -tokens | -graphics | -objects] [-lines] [-tables] [-spreadsheet] "
               "[-seq | -doc | -text] [-ocr] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  LayoutRequest request;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "-f" && more) {
      if (!LayoutReadNumber(argv[++i], request.first)) return LayoutUsage();
    } else if (arg == "-l" && more) {
      if (!LayoutReadNumber(argv[++i], request.last)) return LayoutUsage();
    } else if (arg == "-upw" && more) {
      request.havePassword = true;
      request.password = argv[++i];
    } else if (arg == "-opt" && more) {
      const std::string setting = argv[++i];
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos || equals == 0) return LayoutUsage();
      request.options.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
    } else if (arg == "-glyphs") {
      request.glyphs = true;
    } else if (arg == "-bbox") {
      request.mode = LayoutMode::kWords;
    } else if (arg == "-tokens") {
      request.mode = LayoutMode::kTokens;
    } else if (arg == "-lines") {
      request.lines = true;
    } else if (arg == "-tables") {
      request.tables = true;
    } else if (arg == "-spreadsheet") {
      request.spreadsheet = true;
    } else if (arg == "-ocr") {
      request.ocr = true;
    } else if (arg == "-objects") {
      request.mode = LayoutMode::kObjects;
    } else if (arg == "-seq") {
      request.sequence = 1;
    } else if (arg == "-doc") {
      request.sequence = 2;
    } else if (arg == "-text") {
      request.sequence = 3;
    } else if (arg == "-graphics") {
      request.mode = LayoutMode::kGraphics;
    } else if (!arg.empty() && arg[0] == '-') {
      return LayoutUsage();
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) return LayoutUsage();
  const Mosk::Error started = Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::printf("ERROR %s page=0 error=\"%s\"\n", names[0].c_str(), LayoutEscape(started.ToString()).c_str());
    return 1;
  }
  // Several files share the one start of the program (the sanitizer build's start costs more
  // than analysing most files): each file's lines follow a line of its own, FILE <path>.
  int status = 0;
  for (const std::string& name : names) {
    request.file = name;
    if (names.size() > 1) {
      std::printf("FILE %s\n", name.c_str());
      std::fflush(stdout);
    }
    status = std::max(status, LayoutRun(request));
  }
  // The OCR engine lets go of its data before the process ends.
  Tolk::OCR::SetEngine(nullptr);
  Mosk::DAL::UnInitialize();
  return status;
}
