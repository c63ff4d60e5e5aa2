#pragma once
// The font a plain-text document is measured and drawn with: a requested name ("Courier
// New", "Times-Bold") resolved to one installed font file, opened with FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Fenn {

class Font {
 public:
  class FontCollector;

  // An empty name, or a size below 0 or not finite: ERR_WRONG_PARAM (0 is accepted). No font
  // file found or FreeType failing: ERR_UNKNOWN; no Unicode character map: ERR_INCONSISTENCY;
  // the file-reading errors of FileGetContent pass through.
  Font(const std::string& name, double size);
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The name of the installed font that was chosen ("Courier New").
  std::string GetName() const { return faceName_; }
  const std::string& GetRequestedName() const { return requestedName_; }
  // The chosen font file (UTF-8).
  const std::string& GetPath() const { return path_; }
  double GetSize() const { return size_; }
  FT_Face GetFace() const { return face_; }

  // The advance of `c` in em; for a character the font lacks, the font's maximum advance.
  // Answers are cached per code unit: a large file asks for millions of widths.
  double GetCharWidth(char16_t c) const;

  // Turns a requested name into the name and file of an installed font of `collection`:
  // PDF-style base names are rewritten to the families they stand for, the best-scoring
  // installed font is taken, and failing that a standard face of the name's style, and
  // failing that the first font of the collection. `path` is empty when the collection is.
  static void ResolveName(FontCollector& collection, const std::string& requested, std::string& faceName,
                          std::string& path);

 private:
  double LoadCharWidth(char16_t c) const;

  std::string requestedName_;
  std::string faceName_;
  std::string path_;
  double size_ = 0;
  FT_Library library_ = nullptr;
  std::unique_ptr<std::uint8_t[]> fileBytes_;
  FT_Face face_ = nullptr;
  std::shared_ptr<FontCollector> collection_;
  mutable std::vector<double> widths_;  // per code unit; negative: not yet asked
};

}  // namespace Velmora::Fenn
