#pragma once
// The HTML writer: the selected pages of a conversion document become one HTML page. Every page
// is an absolutely placed box of its size holding its graphics (without text) as a JPEG
// background, its text tokens as positioned blocks with a CSS class per font, web addresses as
// links, pictures kept apart as JPEG files of their own, and its lines and filled areas as calls
// of the drawing script "wz_jsgraphics.js". Pictures and script go into the folder named after
// the output: its folder + stem + "_files/". The whole conversion runs in the constructor.
//
// Page coordinates (points, top-down) are written unchanged as CSS pixels; shape coordinates
// arrive in twips and line widths in EMU.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/file.h"
#include "engine/input/shape.h"

namespace Velmora::Tolk {

class Document;
class Page;
class ProgressMonitor;
class ProgressMonitorWrapper;
class Token;

class PDF2HTML {
 public:
  // Writes the selected pages to `path` (created exclusively, text mode: line feeds become CR
  // LF), or, with an empty path, into `text` (line feeds kept, no pictures, no files folder).
  // ERR_WRONG_PARAM without a document; ERR_NO_SELECTION when nothing is selected;
  // ERR_FILE_CREATE when the output cannot be created (an existing one included) or a picture
  // file cannot; ERR_MISSING_RESOURCE when the drawing script is not among the resources. A
  // failure removes the partly written output; pictures already written stay.
  PDF2HTML(const std::u16string& path, std::string& text, Document* document, ProgressMonitor* monitor);
  virtual ~PDF2HTML();

  PDF2HTML(const PDF2HTML&) = delete;
  PDF2HTML& operator=(const PDF2HTML&) = delete;

  // "italic" when the font name holds "Italic", else "oblique" for "Oblique", else "normal".
  static std::string GetFontStyle(std::u16string_view name);
  // The CSS family: Times, Courier New, Arial, Tahoma or Garamond when the name holds one of
  // them (Courier for Courier New), else the name as a CSS string whose quote, backslash, "<",
  // ">", "&" and control characters are hex escapes; then ",serif".
  static std::string GetFontFace(std::u16string_view name);
  // "cls_" and the font index, at least three digits.
  static std::string GetClassName(std::int32_t font);
  // The text in UTF-8 with "&", "<", ">", the double quote and the apostrophe as references;
  // ERR_WRONG_PARAM for an illegal UTF-16 sequence.
  static std::string EscapeText(std::u16string_view text);
  // Whether a web address may become a link: its scheme is http, https, ftp or mailto.
  static bool IsLinkAllowed(std::u16string_view address);
  // A relative "/"-separated path as a URL: each segment percent-encoded as UTF-8, only the
  // unreserved characters kept.
  static std::string EncodeLinkPath(std::u16string_view path);
  // Whether the polygon's points are an axis-parallel rectangle within 1; if so, xs[0], ys[0]
  // become its left and top and xs[1], ys[1] its width and height (extent + 1).
  static bool IsRectangle(std::vector<std::int32_t>& xs, std::vector<std::int32_t>& ys);
  // The shape records, in drawing order, as one script block of drawing calls; empty for no
  // records. Records out of pattern (points with no polygon open, a polygon that another
  // record interrupts) are skipped; a polygon whose last point leaves it short of or beyond its
  // announced count is ERR_INCONSISTENCY.
  static std::string ShapesScript(const std::vector<Shape>& shapes);

 private:
  struct PageState;

  void Convert();
  void HeadPass();
  void BodyPass();
  void WriteFontClass(std::int32_t font);
  void WriteTokenFontClasses(const Token& token);
  void WriteText(const std::string& escaped, std::int32_t font, bool openDiv, bool useClass, bool closeSpan,
                 std::int32_t script);
  void WriteMultiFontText(const Token& token);
  void WritePictureToken(const Token& token, double left, double top);
  bool DrawShapes(Page& page);
  void CreateFilesDir();
  void CopyScript();
  void RemoveEarlierPictures();
  std::u16string GetBackgroundPicturePath(std::uint32_t pageNumber) const;
  std::string PictureLink(const std::u16string& name) const;
  void CleanUp() noexcept;

  Document* document_;
  std::u16string path_;
  std::string& text_;
  ProgressMonitor* monitor_;
  ProgressMonitorWrapper* progress_ = nullptr;
  std::vector<std::uint32_t> selected_;
  std::int32_t formMode_ = 1;
  std::uint32_t pageCount_ = 0;
  std::uint32_t pageNumber_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::set<std::int32_t> fontsWritten_;
  // The files folder (ending in "/") and its name as the output links to it; empty until made.
  std::u16string filesFolder_;
  std::u16string linkPrefix_;
  std::u16string scriptSource_;
  bool scriptCopied_ = false;
  bool shapesSeen_ = false;
  std::int32_t pictureCounter_ = 0;
  std::vector<std::shared_ptr<PageState>> pages_;
  std::string out_;
  std::unique_ptr<File> file_;
};

}  // namespace Velmora::Tolk
