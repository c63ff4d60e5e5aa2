/*
 * Opens font files as HarfBuzz faces, finds a face for a character, shapes text with it and works
 * out the display order of mixed-direction lines. Faces are named by their index in faces_, which
 * is only appended to here, so an index from OpenFace or FaceFor stays good for Shape and the
 * accessors. FaceFor tries the open faces before it asks fontconfig for another. The ordering and
 * mirroring functions rest on FriBidi and touch no face.
 */
#include "platform/textshaping.h"

#include <fribidi.h>

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>

#include "platform/installedfonts.h"

namespace Velmora::Platform {

// Owns one reference to each HarfBuzz object. The null checks let OpenFace return early with a
// Face only partly filled.
struct ShapingFaces::Face {
  ~Face() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
  std::string file;
  int index = 0;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  double unitsPerEm = 1000;
  bool cff = false;
};

ShapingFaces::ShapingFaces() = default;
ShapingFaces::~ShapingFaces() = default;

const ShapingFaces::Face& ShapingFaces::At(int face) const {
  if (face < 0 || static_cast<std::size_t>(face) >= faces_.size())
    throw std::out_of_range("no shaping face " + std::to_string(face));
  return *faces_[static_cast<std::size_t>(face)];
}

const std::string& ShapingFaces::File(int face) const { return At(face).file; }
int ShapingFaces::Index(int face) const { return At(face).index; }
hb_face_t* ShapingFaces::HbFace(int face) const { return At(face).face; }
hb_font_t* ShapingFaces::HbFont(int face) const { return At(face).font; }
double ShapingFaces::UnitsPerEm(int face) const { return At(face).unitsPerEm; }
bool ShapingFaces::IsCff(int face) const { return At(face).cff; }

// Answers the index of a face already open for the same file and index, else that of a new one, or
// -1 when the file cannot be read, has no glyphs at that index or lacks usable outlines. A failure
// is not remembered.
int ShapingFaces::OpenFace(const std::string& file, int index) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->file == file && faces_[i]->index == index) return static_cast<int>(i);
  auto face = std::make_unique<Face>();
  face->file = file;
  face->index = index;
  face->blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (face->blob == nullptr) return -1;
  face->face = hb_face_create(face->blob, static_cast<unsigned int>(index));
  if (hb_face_get_glyph_count(face->face) == 0) return -1;
  face->font = hb_font_create(face->face);
  const unsigned int upem = hb_face_get_upem(face->face);
  face->unitsPerEm = upem == 0 ? 1000.0 : upem;
  // With the scale equal to the units per em, positions come back in font units; Shape divides
  // them, so an advance of 1024 at 2048 units is 0.5 em.
  hb_font_set_scale(face->font, static_cast<int>(face->unitsPerEm), static_cast<int>(face->unitsPerEm));
  {
    // The outlines decide what the face is good for: CFF or TrueType; anything else (colour
    // bitmaps alone) draws nothing.
    hb_blob_t* table = hb_face_reference_table(face->face, HB_TAG('C', 'F', 'F', ' '));
    // A missing table comes back as an empty blob, so the length tells whether it is there.
    face->cff = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    hb_blob_t* glyf = hb_face_reference_table(face->face, HB_TAG('g', 'l', 'y', 'f'));
    const bool truetype = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    if (!face->cff && !truetype) return -1;
  }
  faces_.push_back(std::move(face));
  return static_cast<int>(faces_.size() - 1);
}

bool ShapingFaces::Covers(int face, char32_t character) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(At(face).font, character, &glyph) && glyph != 0;
}

// The first answer for a character is cached, -1 included, so fontconfig is asked at most once for
// it and a face opened later does not change the answer.
int ShapingFaces::FaceFor(char32_t character) {
  if (const auto found = chosen_.find(character); found != chosen_.end()) return found->second;
  int chosen = -1;
  for (std::size_t i = 0; i < faces_.size() && chosen < 0; ++i)
    if (Covers(static_cast<int>(i), character)) chosen = static_cast<int>(i);
  if (chosen < 0) {
    try {
      if (const auto match = MatchFontCovering(character, "sans-serif")) {
        chosen = OpenFace(match->file, match->index);
        if (chosen >= 0 && !Covers(chosen, character)) chosen = -1;
      }
    } catch (const std::exception&) {
      chosen = -1;  // fontconfig did not start: the character stays without a face
    }
  }
  chosen_.emplace(character, chosen);
  return chosen;
}

std::vector<ShapingFaces::Glyph> ShapingFaces::Shape(int index, std::u32string_view text,
                                                     bool rightToLeft) const {
  const Face& face = At(index);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                      static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  // Must follow the guess, which fills in a direction of its own; the caller's choice replaces it
  // while the guessed script remains.
  hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_shape(face.font, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<Glyph> glyphs;
  glyphs.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    Glyph glyph;
    glyph.glyph = infos[i].codepoint;
    // The text was added as UTF-32 from offset 0, so a cluster is an index into text. In a
    // right-to-left run the values fall from glyph to glyph, as the glyphs come in visual order.
    glyph.cluster = infos[i].cluster;
    glyph.advance = positions[i].x_advance / face.unitsPerEm;
    glyph.offsetX = positions[i].x_offset / face.unitsPerEm;
    glyph.offsetY = positions[i].y_offset / face.unitsPerEm;
    // The font's own advance before shaping, so a caller can tell what kerning and the like
    // changed.
    glyph.nominal = hb_font_get_glyph_h_advance(face.font, glyph.glyph) / face.unitsPerEm;
    glyphs.push_back(glyph);
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

bool IsRightToLeft(char32_t c) { return FRIBIDI_IS_RTL(fribidi_get_bidi_type(static_cast<FriBidiChar>(c))); }

char32_t MirroredChar(char32_t c) {
  FriBidiChar mirrored = 0;
  return fribidi_get_mirror_char(static_cast<FriBidiChar>(c), &mirrored) ? static_cast<char32_t>(mirrored)
                                                                         : c;
}

BidiLine OrderLine(std::u32string_view line) {
  const std::size_t n = line.size();
  BidiLine out{std::vector<std::uint8_t>(n, 0), std::vector<std::int32_t>(n)};
  std::iota(out.order.begin(), out.order.end(), 0);
  if (std::none_of(line.begin(), line.end(), IsRightToLeft)) return out;
  const std::vector<FriBidiChar> chars(line.begin(), line.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  std::vector<FriBidiStrIndex> order(n);
  std::iota(order.begin(), order.end(), 0);
  const auto length = static_cast<FriBidiStrIndex>(n);
  fribidi_get_bidi_types(chars.data(), length, types.data());
  fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
  // Lets the first strong character decide the paragraph direction, which FriBidi writes back
  // here.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) ==
      0)
    return out;
  out.paragraphLevel = FRIBIDI_IS_RTL(direction) ? 1 : 0;
  std::copy(levels.begin(), levels.end(), out.levels.begin());
  // The reordering may write to the levels it is given, so it gets a copy.
  std::vector<FriBidiLevel> visual = levels;
  // order starts as the identity because fribidi_reorder_line permutes what it finds there. Two
  // Latin letters followed by two Hebrew ones have levels 0 0 1 1 and give 0 1 3 2; on failure
  // out.order stays the identity.
  if (fribidi_reorder_line(0, types.data(), length, 0, direction, visual.data(), nullptr, order.data()) != 0)
    std::copy(order.begin(), order.end(), out.order.begin());
  return out;
}

}  // namespace Velmora::Platform
