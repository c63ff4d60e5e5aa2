#include "pdf/fonts/fallbackfonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "pdf/error.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/document.h"
#include "pdf/typed/name.h"
#include "pdf/typed/number.h"
#include "pdf/typed/rectangle.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionarycidsysteminfo.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamfontfile.h"
#include "pdf/typed/resources/streamfonttounicode.h"
#include "pdf/util.h"
#include "platform/installedfonts.h"

namespace Velmora::Mosk::DAL::Helpers {

namespace {

constexpr const char* kDocumentFont = "Velmora::Mosk::DAL::Helpers::FallbackFonts::DocumentFont";
constexpr const char* kSubset = "Velmora::Mosk::DAL::Helpers::FallbackFonts::Subset";

using CIDFontPtr = Sarn::SwapablePtr<Sarn::Dictionary_CID_Font>;
using DescriptorPtr = Sarn::SwapablePtr<Sarn::Dictionary_FontDescriptor>;
using FontFilePtr = Sarn::SwapablePtr<Sarn::Stream_FontFile>;
using ToUnicodePtr = Sarn::SwapablePtr<Sarn::Stream_Font_ToUnicode>;

// The face's PostScript name with only the characters a PDF name takes without escapes.
std::string PostScriptName(hb_face_t* face) {
  char buffer[128] = {};
  unsigned int length = sizeof(buffer);
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, buffer);
  std::string name;
  for (const char* c = buffer; *c != 0; ++c)
    if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-')
      name += *c;
  return name.empty() ? std::string("Font") : name;
}

std::int16_t ReadInt16(const char* data) {
  return static_cast<std::int16_t>((static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1]));
}

// The six capital letters that mark a subset, from the face's name and its glyphs.
std::string SubsetTag(const std::string& name, const std::set<std::uint32_t>& glyphs) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  for (const char c : name) mix(static_cast<unsigned char>(c));
  for (const std::uint32_t glyph : glyphs) mix(glyph);
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

void AppendUtf16Hex(std::u32string_view text, std::string& out) {
  char buffer[8];
  for (const char16_t unit : Util::U32ToU16(text)) {
    std::snprintf(buffer, sizeof(buffer), "%04X", static_cast<unsigned>(unit));
    out += buffer;
  }
}

}  // namespace

// What the PDF side keeps of a face beside its shaping registry's (whose handles it borrows).
struct FallbackFonts::Face {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  double unitsPerEm = 1000;
  bool cff = false;
  std::string name;
  // The characters each code stands for, for the ToUnicode CMap.
  std::map<std::uint32_t, std::u32string> texts;
  // The code of a glyph shown for a text, and the glyph of each code that is not its own
  // glyph index: a glyph shown for another text than its first (the vowel sign of one
  // syllable and of another, a consonant alone and inside a reordered cluster) gets a code of
  // its own, so that every code reads as the letters it stood for where it was written.
  std::map<std::pair<std::uint32_t, std::u32string>, std::uint32_t> codes;
  std::map<std::uint32_t, std::uint32_t> glyphOf;
  std::uint32_t nextCode = 0;
  FontDictionaryPtr written;
  FontDictionaryPtr preview;
  std::set<std::uint32_t> previewGlyphs;
};

FallbackFonts::FallbackFonts() = default;
FallbackFonts::~FallbackFonts() = default;

FallbackFonts::Face& FallbackFonts::At(int face) {
  if (face < 0 || static_cast<std::size_t>(face) >= shaping_.Count())
    throw Error(ERR_WRONG_PARAM, "Velmora::Mosk::DAL::Helpers::FallbackFonts::At", __LINE__, face);
  while (faces_.size() < shaping_.Count()) {
    const int index = static_cast<int>(faces_.size());
    auto added = std::make_unique<Face>();
    added->face = shaping_.HbFace(index);
    added->font = shaping_.HbFont(index);
    added->unitsPerEm = shaping_.UnitsPerEm(index);
    added->cff = shaping_.IsCff(index);
    added->name = PostScriptName(added->face);
    added->nextCode = hb_face_get_glyph_count(added->face);
    faces_.push_back(std::move(added));
  }
  return *faces_[static_cast<std::size_t>(face)];
}

std::string FallbackFonts::FaceFile(int face) const {
  return face < 0 || static_cast<std::size_t>(face) >= shaping_.Count() ? std::string() : shaping_.File(face);
}

int FallbackFonts::OpenFace(const std::string& file, int index) { return shaping_.OpenFace(file, index); }

bool FallbackFonts::Covers(int face, char32_t character) {
  At(face);
  return shaping_.Covers(face, character);
}

int FallbackFonts::FaceFor(char32_t character) { return shaping_.FaceFor(character); }

std::vector<FallbackFonts::ShapedGlyph> FallbackFonts::Shape(int index, std::u32string_view text,
                                                             bool rightToLeft) {
  Face& face = At(index);
  std::vector<ShapedGlyph> glyphs;
  for (const Platform::ShapingFaces::Glyph& shaped : shaping_.Shape(index, text, rightToLeft)) {
    ShapedGlyph glyph;
    glyph.glyph = shaped.glyph;
    glyph.cluster = shaped.cluster;
    glyph.advance = shaped.advance;
    glyph.width = std::round(shaped.nominal * 1000.0) / 1000.0;
    glyphs.push_back(glyph);
  }
  // The characters of each cluster, from its first index to the next cluster's, are shared
  // out over its glyphs in reading order (right to left for a right-to-left run): one
  // character each, the last glyph taking all that are left, a glyph past the last character
  // none. A reader that reads each code's characters at its glyph then finds the cluster's
  // characters once and in order, and no glyph without characters leaves a gap in the word
  // for it to read as a space, even where the glyphs stand in another order than the
  // characters (a vowel sign drawn before its consonant). A code keeps its characters for
  // good, as content written before reads through the same map: a glyph wanted for others is
  // written under another code (see Face::codes).
  std::map<std::uint32_t, std::vector<std::size_t>> clusters;
  for (std::size_t i = 0; i < glyphs.size(); ++i) clusters[glyphs[i].cluster].push_back(i);
  for (auto cluster = clusters.begin(); cluster != clusters.end(); ++cluster) {
    // A glyph the face lacks (glyph 0) shows nothing and stands for nothing.
    std::vector<std::size_t> members;
    for (const std::size_t member : cluster->second)
      if (glyphs[member].glyph != 0) members.push_back(member);
    if (rightToLeft) std::reverse(members.begin(), members.end());
    const auto next = std::next(cluster);
    const std::size_t end = std::min<std::size_t>(next == clusters.end() ? text.size() : next->first, text.size());
    const std::size_t first = std::min<std::size_t>(cluster->first, end);
    const std::u32string_view letters = text.substr(first, end - first);
    for (std::size_t k = 0; k < members.size(); ++k) {
      std::u32string piece;
      if (k < letters.size()) piece.assign(letters.substr(k, k + 1 < members.size() ? 1 : std::u32string_view::npos));
      // Several letters on one right-to-left glyph (a ligature) map in the order they are
      // drawn, as readers that put a line's characters back in reading order expect.
      if (rightToLeft) std::reverse(piece.begin(), piece.end());
      glyphs[members[k]].glyph = CodeFor(face, glyphs[members[k]].glyph, std::move(piece));
    }
  }
  return glyphs;
}

std::uint32_t FallbackFonts::CodeFor(Face& face, std::uint32_t glyph, std::u32string letters) {
  if (const auto found = face.codes.find({glyph, letters}); found != face.codes.end()) return found->second;
  std::uint32_t code = glyph;
  if (face.texts.count(glyph) != 0) {
    // A CFF descendant has no CIDToGIDMap: its codes are its glyph indexes, and a glyph keeps
    // the first text it was given. So does any face once the two-byte codes run out.
    if (face.cff || face.nextCode > 0xFFFF) return glyph;
    code = face.nextCode++;
    face.glyphOf[code] = glyph;
  }
  face.texts[code] = letters;
  face.codes.emplace(std::make_pair(glyph, std::move(letters)), code);
  return code;
}

std::uint32_t FallbackFonts::GlyphOf(const Face& face, std::uint32_t code) {
  const auto found = face.glyphOf.find(code);
  return found == face.glyphOf.end() ? code : found->second;
}

std::string FallbackFonts::Subset(Face& face, const std::set<std::uint32_t>& glyphs) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) throw Error(ERR_CANNOT_MAP_CHARACTER, kSubset, __LINE__, 0, "no memory for subsetting");
  hb_set_t* kept = hb_subset_input_glyph_set(input);
  hb_set_add(kept, 0);
  for (const std::uint32_t glyph : glyphs) hb_set_add(kept, glyph);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // Drawing needs the outlines and metrics only: the layout and colour tables go.
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'), HB_TAG('B', 'A', 'S', 'E'),
        HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'), HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G'),
        HB_TAG('V', 'O', 'R', 'G'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('C', 'O', 'L', 'R'),
        HB_TAG('C', 'P', 'A', 'L'), HB_TAG('S', 'V', 'G', ' '), HB_TAG('s', 'b', 'i', 'x'), HB_TAG('C', 'B', 'D', 'T'),
        HB_TAG('C', 'B', 'L', 'C'), HB_TAG('E', 'B', 'D', 'T'), HB_TAG('E', 'B', 'L', 'C'), HB_TAG('h', 'd', 'm', 'x'),
        HB_TAG('L', 'T', 'S', 'H'), HB_TAG('V', 'D', 'M', 'X'), HB_TAG('P', 'C', 'L', 'T')})
    hb_set_add(dropped, tag);
  hb_face_t* subset = hb_subset_or_fail(face.face, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) throw Error(ERR_CANNOT_MAP_CHARACTER, kSubset, __LINE__, 0, "the font cannot be subset");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data == nullptr ? "" : std::string(data, length));
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (bytes.empty()) throw Error(ERR_CANNOT_MAP_CHARACTER, kSubset, __LINE__, 0, "empty subset");
  return bytes;
}

void FallbackFonts::Fill(Face& face, const std::set<std::uint32_t>& codes, FontDictionaryPtr& font,
                         bool writable, Sarn::Document* document) {
  std::set<std::uint32_t> glyphs;
  for (const std::uint32_t code : codes) glyphs.insert(GlyphOf(face, code));
  const std::string program = Subset(face, glyphs);
  const double scale = 1000.0 / face.unitsPerEm;
  const Mosk::String baseFont = ToString(SubsetTag(face.name, glyphs) + "+" + face.name);

  const bool fresh = font.IsNull();
  CIDFontPtr descendant;
  DescriptorPtr descriptor;
  FontFilePtr file;
  ToUnicodePtr toUnicode;
  if (fresh) {
    font = FontDictionaryPtr(new Sarn::Dictionary_Font());
    descendant = CIDFontPtr(new Sarn::Dictionary_CID_Font());
    descriptor = DescriptorPtr(new Sarn::Dictionary_FontDescriptor());
    file = FontFilePtr(new Sarn::Stream_FontFile());
    toUnicode = ToUnicodePtr(new Sarn::Stream_Font_ToUnicode());
  } else {
    descendant = font->DescendantFonts.front();
    descriptor = descendant->FontDescriptor;
    file = face.cff ? descriptor->FontFile3 : descriptor->FontFile2;
    toUnicode = font->ToUnicode;
    if (descendant.IsNull() || descriptor.IsNull() || file.IsNull() || toUnicode.IsNull())
      throw Error(ERR_INCONSISTENCY, kDocumentFont, __LINE__, 0, "fallback font lost a part");
    if (writable) {
      font.MakeWritable();
      descendant.MakeWritable();
      descriptor.MakeWritable();
      file.MakeWritable();
      toUnicode.MakeWritable();
    }
  }

  file->Data = ToString(program);
  if (face.cff) file->Subtype = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("OpenType"));

  Mosk::String cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<std::uint32_t, const std::u32string*>> mapped;
  for (const std::uint32_t code : codes)
    if (const auto found = face.texts.find(code); found != face.texts.end() && !found->second.empty())
      mapped.emplace_back(code, &found->second);
  for (std::size_t begin = 0; begin < mapped.size(); begin += 100) {
    const std::size_t end = std::min(mapped.size(), begin + 100);
    std::string block = std::to_string(end - begin) + " beginbfchar\n";
    for (std::size_t i = begin; i < end; ++i) {
      char code[8];
      std::snprintf(code, sizeof(code), "<%04X>", mapped[i].first & 0xFFFF);
      block += code;
      block += " <";
      AppendUtf16Hex(*mapped[i].second, block);
      block += ">\n";
    }
    block += "endbfchar\n";
    cmap += ToString(block);
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  toUnicode->Data = std::move(cmap);

  descendant->CIDFontType = face.cff ? Sarn::Dictionary_CID_Font::kCIDFontType0 : Sarn::Dictionary_CID_Font::kCIDFontType2;
  descendant->BaseFont = baseFont;
  if (descendant->CIDSystemInfo.IsNull()) {
    Sarn::SwapablePtr<Sarn::Dictionary_CID_SystemInfo> info(new Sarn::Dictionary_CID_SystemInfo());
    info->Registry = "Adobe";
    info->Ordering = "Identity";
    info->Supplement = 0;
    descendant->CIDSystemInfo = info;
  }
  // Codes that are their glyph indexes map through Identity; codes of their own need a map
  // of two bytes per code, every code below them that is no glyph's own mapping to glyph 0.
  const std::uint32_t highest = codes.empty() ? 0 : *codes.rbegin();
  if (!face.cff && highest >= hb_face_get_glyph_count(face.face)) {
    std::string map(2 * (static_cast<std::size_t>(highest) + 1), '\0');
    const std::uint32_t own = hb_face_get_glyph_count(face.face);
    for (std::uint32_t code = 0; code <= highest; ++code) {
      const std::uint32_t glyph = code < own ? code : GlyphOf(face, code);
      if (code >= own && glyph == code) continue;
      map[2 * code] = static_cast<char>((glyph >> 8) & 0xFF);
      map[2 * code + 1] = static_cast<char>(glyph & 0xFF);
    }
    Sarn::SwapablePtr<Sarn::Stream> stream = descendant->CIDToGIDMapStream;
    if (stream.IsNull()) {
      stream = Sarn::SwapablePtr<Sarn::Stream>(new Sarn::Stream());
      if (document != nullptr) document->AddNewObject(stream);
    } else if (writable) {
      stream.MakeWritable();
    }
    stream->Data = ToString(map);
    descendant->CIDToGIDMapStream = stream;
    descendant->CIDToGIDMapName = nullptr;
  } else if (!face.cff) {
    descendant->CIDToGIDMapStream = nullptr;
    descendant->CIDToGIDMapName = Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("Identity"));
  }
  descendant->W.clear();
  for (const std::uint32_t code : codes) {
    Sarn::Dictionary_CID_Font::WidthEntry entry;
    entry.First = entry.Last = code;
    entry.Width = std::round(hb_font_get_glyph_h_advance(face.font, GlyphOf(face, code)) * scale);
    descendant->W.push_back(entry);
  }
  descendant->IndexMetrics();
  descendant->FontDescriptor = descriptor;

  descriptor->FontName = baseFont;
  descriptor->Flags = Sarn::Dictionary_FontDescriptor::kSymbolic;
  {
    double box[4] = {0, -200, 1000, 900};
    hb_blob_t* head = hb_face_reference_table(face.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(head, &length);
    if (data != nullptr && length >= 44)
      for (int i = 0; i < 4; ++i) box[i] = std::round(ReadInt16(data + 36 + 2 * i) * scale);
    hb_blob_destroy(head);
    descriptor->FontBBox = Sarn::SwapablePtr<Sarn::Rectangle>(new Sarn::Rectangle(box[0], box[1], box[2], box[3]));
  }
  auto metric = [&](hb_ot_metrics_tag_t tag, double fallback) {
    hb_position_t value = 0;
    const double result = hb_ot_metrics_get_position(face.font, tag, &value) ? std::round(value * scale) : fallback;
    return Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(result));
  };
  descriptor->Ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800);
  descriptor->Descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200);
  descriptor->CapHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 700);
  descriptor->ItalicAngle = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(0.0));
  descriptor->StemV = Sarn::SwapablePtr<Sarn::Number>(new Sarn::Number(80.0));
  if (face.cff)
    descriptor->FontFile3 = file;
  else
    descriptor->FontFile2 = file;

  font->FontType = Sarn::Dictionary_Font::kType0;
  font->BaseFont = baseFont;
  font->EncodingName = "Identity-H";
  font->ToUnicode = toUnicode;
  if (fresh) font->DescendantFonts.push_back(descendant);
}

FontDictionaryPtr FallbackFonts::PreviewFont(int index, const std::set<std::uint32_t>& glyphs) {
  Face& face = At(index);
  bool covered = face.preview.IsNotNull();
  for (auto glyph = glyphs.begin(); covered && glyph != glyphs.end(); ++glyph)
    covered = face.previewGlyphs.count(*glyph) != 0;
  if (covered) return face.preview;
  face.previewGlyphs.insert(glyphs.begin(), glyphs.end());
  FontDictionaryPtr font;
  Fill(face, face.previewGlyphs, font, false, nullptr);
  face.preview = font;
  return font;
}

FontDictionaryPtr FallbackFonts::DocumentFont(int index, const std::set<std::uint32_t>& glyphs,
                                              Sarn::Document& document) {
  Face& face = At(index);
  // What the document's font covers now, read from its widths; an undo may have taken a
  // growth back, or the font itself.
  std::set<std::uint32_t> covered;
  if (face.written.IsNotNull()) {
    try {
      const Sarn::Memory::AutoLockPtr pin(face.written);
      if (face.written->FontType != Sarn::Dictionary_Font::kType0 || face.written->DescendantFonts.size() != 1 ||
          face.written->DescendantFonts.front().IsNull())
        throw Error(ERR_INCONSISTENCY, kDocumentFont, __LINE__);
      const CIDFontPtr descendant = face.written->DescendantFonts.front();
      const Sarn::Memory::AutoLockPtr descendantPin(descendant);
      for (const auto& entry : descendant->W)
        for (std::uint32_t cid = entry.First; cid <= entry.Last && cid - entry.First < 65536; ++cid)
          covered.insert(cid);
    } catch (...) {
      face.written = FontDictionaryPtr();
      covered.clear();
    }
  }
  bool enough = face.written.IsNotNull();
  for (auto glyph = glyphs.begin(); enough && glyph != glyphs.end(); ++glyph) enough = covered.count(*glyph) != 0;
  if (enough) return face.written;
  covered.insert(glyphs.begin(), glyphs.end());
  if (face.written.IsNotNull()) {
    Fill(face, covered, face.written, true, &document);
    return face.written;
  }
  FontDictionaryPtr font;
  Fill(face, covered, font, false, &document);
  // The parts first, so that the font's entries refer to indirect objects.
  const CIDFontPtr descendant = font->DescendantFonts.front();
  const DescriptorPtr descriptor = descendant->FontDescriptor;
  document.AddNewObject(face.cff ? descriptor->FontFile3 : descriptor->FontFile2);
  document.AddNewObject(descriptor);
  document.AddNewObject(font->ToUnicode);
  document.AddNewObject(descendant);
  document.AddNewObject(font);
  face.written = font;
  return font;
}

}  // namespace Velmora::Mosk::DAL::Helpers
