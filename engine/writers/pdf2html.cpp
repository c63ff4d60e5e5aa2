/*
 * Turns the selected pages of a document into one HTML text of absolutely positioned boxes, with
 * pictures and a drawing script in a folder beside the output file. The constructor does the whole
 * job: it gathers the selected pages, runs the conversion and cleans up however that ends. A first
 * pass analyses each page, saves its background picture and writes a style rule for each font met;
 * a second walks the token sequences kept from the first and writes the boxes that use those
 * rules. The second relies on the page states, class names and picture files the first leaves
 * behind. The text gathers in one string and goes to the file, or to the caller's string, at the
 * very end.
 */
#include "engine/writers/pdf2html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/filesystem.h"
#include "engine/base/geometry.h"
#include "engine/base/options.h"
#include "engine/base/progressmonitor.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/input/image.h"
#include "engine/layout/fonttracker.h"
#include "engine/layout/token.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/imageconverter.h"
#include "engine/writers/imagelimits.h"
#include "engine/writers/jpegencoder.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kHtmlFunction = "Velmora::Tolk::PDF2HTML::PDF2HTML";
constexpr const char16_t* kScriptResource = u"HTML/wz_jsgraphics.js";
constexpr const char* kScriptName = "wz_jsgraphics.js";

// `value` in fixed notation with `decimals` places, whatever the process locale.
std::string HtmlFixed(double value, int decimals) {
  // Infinity and NaN would come out as words, which are no CSS number, so they become 0.
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // A value whose digits do not fit the 64 characters gives "0" instead of a cut-off number.
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

bool HtmlContains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// The colour 0x00BBGGRR as six lower-case hex digits RRGGBB.
std::string HtmlColourDigits(std::uint32_t colour) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Swaps the outer bytes and keeps the middle one: 0x00FF8040 becomes 0x4080FF, written "4080ff".
  const std::uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  std::string digits(6, '0');
  for (int k = 5, v = static_cast<int>(rgb); k >= 0; --k, v >>= 4) digits[static_cast<std::size_t>(k)] = kDigits[v & 15];
  return digits;
}

std::string HtmlJoin(const std::vector<std::int32_t>& values) {
  std::string out;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k) out += ',';
    out += std::to_string(values[k]);
  }
  return out;
}

// Writes one figure of a shape list: a two-point line or a polygon, in the colour given.
void HtmlWriteFigure(std::string& out, std::vector<std::int32_t> xs, std::vector<std::int32_t> ys, bool polygon,
                     std::int32_t lineWidth, std::uint32_t colour) {
  out += "jg.setColor(\"#" + HtmlColourDigits(colour) + "\");\n";
  // Both lists need at least one point, because the iterators are dereferenced. They are taken by
  // value since IsRectangle overwrites their first two elements.
  const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
  const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
  const std::int32_t left = *minX, top = *minY, wide = *maxX - *minX, high = *maxY - *minY;
  auto box = [&out](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    out += "jg.fillRect(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h) + ");\n";
  };
  if (polygon) {
    if (xs.size() > 3 && PDF2HTML::IsRectangle(xs, ys)) {
      // After a successful IsRectangle the lists no longer hold corners: element 0 is the left or
      // top edge, element 1 the width or height.
      box(xs[0], ys[0], xs[1], ys[1]);
    } else if (xs.size() <= 3 && (wide <= 1 || high <= 1)) {
      // A figure of up to three points that is at most one pixel thin is drawn as a bar. The added
      // 1 counts both end pixels, so a span of 0 still shows.
      box(left, top, wide + 1, high + 1);
    } else {
      // A failed IsRectangle leaves the points untouched. A single point never gets here, having
      // gone to the bar above; in JavaScript, new Array with one number would set a length
      // instead.
      out += "jg.fillPolygon(new Array(" + HtmlJoin(xs) + "),new Array(" + HtmlJoin(ys) + "));\n";
    }
  } else if (wide <= 1 || high <= 1) {
    // A level or upright line is a filled box whose thin side is the line width, rounded up: 19050
    // / 12700 = 1.5 gives 2.
    const auto points = static_cast<std::int32_t>(std::ceil(std::max(0, lineWidth) / 12700.0));
    box(left, top, wide <= 1 ? points : wide, high <= 1 ? points : high);
  } else {
    // A slanted line keeps the fraction of its width: 19050 gives a stroke of 1.50.
    out += "jg.setStroke(" + HtmlFixed(lineWidth / 12700.0, 2) + ");\n";
    out += "jg.drawLine(" + std::to_string(xs[0]) + "," + std::to_string(ys[0]) + "," + std::to_string(xs[1]) + "," +
           std::to_string(ys[1]) + ");\n";
  }
  // The drawing library holds its output back until paint is called, so each figure ends with it.
  out += "jg.paint();\n";
}

// A picture name this writer gives: "background" or "image", decimal digits, ".jpg".
bool HtmlIsOwnPicture(std::string_view name) {
  constexpr std::string_view kSuffix = ".jpg";
  for (const std::string_view stem : {std::string_view("background"), std::string_view("image")}) {
    // The length test also refuses a name without digits, such as "image.jpg", which all_of would
    // accept because it is true for an empty range. "image12.jpg" passes and "image1a.jpg" does
    // not.
    if (name.size() <= stem.size() + kSuffix.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - kSuffix.size()) != kSuffix)
      continue;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - kSuffix.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  }
  return false;
}

}  // namespace

// What the two passes keep of a page: its analyser and the paragraph sequence built for it.
struct PDF2HTML::PageState {
  std::shared_ptr<Page> page;
  std::shared_ptr<Tokenizer> analyser;
  // Head of a list linked through `next`. It is valid until the analyser's DeleteSequence, after
  // which BodyPass sets it to null.
  Token* first = nullptr;
};

// Reads the slant from the name by case-sensitive search; WriteFontClass asks for it when the font
// is not flagged italic.
std::string PDF2HTML::GetFontStyle(std::u16string_view name) {
  if (HtmlContains(name, u"Italic")) return "italic";
  if (HtmlContains(name, u"Oblique")) return "oblique";
  return "normal";
}

// The first family found anywhere in the name wins, so "CourierStd-Bold" gives "Courier
// New,serif". Another name is kept, quoted, with the same generic fallback.
std::string PDF2HTML::GetFontFace(std::u16string_view name) {
  std::string face;
  if (HtmlContains(name, u"Times")) {
    face = "Times";
  } else if (HtmlContains(name, u"Courier")) {
    face = "Courier New";
  } else if (HtmlContains(name, u"Arial")) {
    face = "Arial";
  } else if (HtmlContains(name, u"Tahoma")) {
    face = "Tahoma";
  } else if (HtmlContains(name, u"Garamond")) {
    face = "Garamond";
  } else {
    // A CSS string no name can end: what could close the string, the rule or the style
    // element is a hex escape, ended by a space.
    static constexpr char kDigits[] = "0123456789abcdef";
    face = "\"";
    // Works on UTF-8 bytes; those from 0x80 up pass unchanged, so multi-byte characters stay
    // whole.
    for (const char c : U16ToU8(name)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>' || c == '&') {
        face += '\\';
        // A leading zero digit is left out: a line feed becomes \a and a quote \22, each with its
        // space. Without that space, a following letter such as B would be read as another hex
        // digit.
        if (byte >= 16) face += kDigits[byte >> 4];
        face += kDigits[byte & 15];
        face += ' ';
      } else {
        face += c;
      }
    }
    face += "\"";
  }
  return face + ",serif";
}

// Both the style rules and the elements take their class from here, so the two match. Shorter
// numbers are padded to three digits: 7 gives "cls_007" and 1234 gives "cls_1234".
std::string PDF2HTML::GetClassName(std::int32_t font) {
  std::string digits = std::to_string(font);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "cls_" + digits;
}

std::string PDF2HTML::EscapeText(std::u16string_view text) {
  std::string bytes;
  try {
    U16ToU8(text, bytes);
  } catch (const Error&) {
    throw Error("Velmora::Tolk::PDF2HTML::EscapeText", ERR_WRONG_PARAM, __LINE__);
  }
  return EscapeHTML(bytes);
}

// Lets through four schemes, compared exactly after lowering A to Z, so "HTTPS:" passes while a
// blank or control character inside the scheme fails. An address without a colon, or with a
// non-ASCII character before it, is refused.
bool PDF2HTML::IsLinkAllowed(std::u16string_view address) {
  const std::size_t colon = address.find(u':');
  if (colon == std::u16string_view::npos) return false;
  std::string scheme;
  for (const char16_t c : address.substr(0, colon)) {
    if (c >= u'A' && c <= u'Z') {
      scheme += static_cast<char>(c - u'A' + 'a');
    } else if (c < 0x80) {
      scheme += static_cast<char>(c);
    } else {
      return false;
    }
  }
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

std::string PDF2HTML::EncodeLinkPath(std::u16string_view path) { return PercentEncode(U16ToU8(path), "/"); }

// True when every point lies near a corner of the bounding box and every corner has a point near
// it; the order of the points is not checked. Success replaces the first two elements of each list
// by origin and extent, while failure changes nothing.
bool PDF2HTML::IsRectangle(std::vector<std::int32_t>& xs, std::vector<std::int32_t>& ys) {
  if (xs.empty() || xs.size() != ys.size()) return false;
  const std::int32_t minX = *std::min_element(xs.begin(), xs.end());
  const std::int32_t maxX = *std::max_element(xs.begin(), xs.end());
  const std::int32_t minY = *std::min_element(ys.begin(), ys.end());
  const std::int32_t maxY = *std::max_element(ys.begin(), ys.end());
  // Coordinates arrive cut to whole pixels, so points on one edge may differ by 1.
  auto near = [](std::int32_t a, std::int32_t b) { return std::abs(a - b) <= 1; };
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (!(near(xs[k], minX) || near(xs[k], maxX)) || !(near(ys[k], minY) || near(ys[k], maxY))) return false;
  }
  const std::int32_t cornersX[] = {minX, maxX, maxX, minX};
  const std::int32_t cornersY[] = {minY, minY, maxY, maxY};
  // Points near corners are not enough: (0,0), (10,0), (10,10) pass the loop above but leave
  // corner (0,10) empty.
  for (int c = 0; c < 4; ++c) {
    bool found = false;
    for (std::size_t k = 0; k < xs.size() && !found; ++k) found = near(xs[k], cornersX[c]) && near(ys[k], cornersY[c]);
    if (!found) return false;
  }
  // A single point passes both loops, yet the result needs two elements in each list.
  if (xs.size() < 2) return false;
  xs[0] = minX;
  // Both edge pixels count: a box from 10 to 40 is 31 wide.
  xs[1] = maxX - minX + 1;
  ys[0] = minY;
  ys[1] = maxY - minY + 1;
  return true;
}

// Reads the records in drawing order as a small state machine: an opening record starts a polygon,
// vertex records add points, and the last vertex draws it. No shapes means no script element at
// all.
std::string PDF2HTML::ShapesScript(const std::vector<Shape>& shapes) {
  if (shapes.empty()) return {};
  std::string out = "<script type=\"text/javascript\">\n<!--\nvar jg=new jsGraphics();\n";
  bool polygonOpen = false;
  std::int64_t expected = 0;
  std::vector<std::int32_t> xs, ys;
  for (const Shape& shape : shapes) {
    if (shape.kind <= Shape::kSegment) {
      // A segment interrupts any polygon still open: its points are never drawn.
      polygonOpen = false;
      // Negative line coordinates become 0 before the division drops the fraction: -30 gives 0 and
      // 50 gives 2.
      std::vector<std::int32_t> lx{std::max(0, shape.x0) / 20, std::max(0, shape.x1) / 20};
      std::vector<std::int32_t> ly{std::max(0, shape.y0) / 20, std::max(0, shape.y1) / 20};
      HtmlWriteFigure(out, std::move(lx), std::move(ly), false, shape.width, shape.colour);
    } else if (shape.kind == Shape::kPolygon) {
      polygonOpen = true;
      // The opening record carries the number of vertices in its colour field; the colour and
      // width used for drawing come from the last vertex.
      expected = shape.colour;
      xs.clear();
      ys.clear();
    } else if (shape.kind == Shape::kVertex || shape.kind == Shape::kLastVertex) {
      // Vertices left over from an interrupted polygon land here and are skipped.
      if (!polygonOpen) continue;
      xs.push_back(shape.x0 / 20);
      ys.push_back(shape.y0 / 20);
      if (shape.kind == Shape::kLastVertex) {
        polygonOpen = false;
        // A count that differs from the announced one means a damaged list, so the conversion
        // stops and the error carries the count found.
        if (static_cast<std::int64_t>(xs.size()) != expected) {
          throw Error("Velmora::Tolk::PDF2HTML::DrawShapes", ERR_INCONSISTENCY, __LINE__,
                      static_cast<std::int64_t>(xs.size()));
        }
        HtmlWriteFigure(out, xs, ys, true, shape.width, shape.colour);
      }
    }
  }
  out += "\n//-->\n</script>\n";
  return out;
}

PDF2HTML::PDF2HTML(const std::u16string& path, std::string& text, Document* document, ProgressMonitor* monitor)
    : document_(document), path_(path), text_(text), monitor_(monitor) {
  // These checks stay outside the try block because CleanUp uses document_ and must not meet a
  // null pointer.
  if (!document_) throw Error(kHtmlFunction, ERR_WRONG_PARAM, __LINE__);
  // A page listed with no rectangles does not count as selected.
  for (const auto& [number, rects] : document_->GetSelection()) {
    if (!rects.empty()) selected_.push_back(number);
  }
  if (selected_.empty()) throw Error(kHtmlFunction, ERR_NO_SELECTION, __LINE__);
  try {
    Convert();
  } catch (const Platform::ErrorChain&) {
    // Errors of the engine and of the PDF and text libraries go on as they are.
    CleanUp();
    throw;
  } catch (const std::bad_alloc&) {
    CleanUp();
    // The page number tells the caller how far the conversion had come.
    throw Error(kHtmlFunction, ERR_NOT_ENOUGH_MEMORY, __LINE__, pageNumber_);
  } catch (...) {
    CleanUp();
    throw Error(kHtmlFunction, ERR_UNKNOWN, __LINE__, pageNumber_);
  }
  CleanUp();
}

PDF2HTML::~PDF2HTML() = default;

// Runs after success and after failure, so it has to accept any stage: pages_ may be empty or hold
// null slots. An error while unmarking is swallowed so that the original one can go on.
void PDF2HTML::CleanUp() noexcept {
  try {
    document_->UnmarkAllTokens();
  } catch (...) {
  }
  for (const auto& state : pages_) {
    // For pages BodyPass has finished this is a second call, so DeleteSequence has to bear
    // repetition, and it must not throw inside a noexcept function.
    if (state && state->analyser) state->analyser->DeleteSequence();
  }
  pages_.clear();
  document_->vectorGraphicsAsShapes = false;
  // Still set after a failure: the partly written output goes with it.
  file_.reset();
}

void PDF2HTML::Convert() {
  const Options& options = document_->GetOptions();
  const std::int32_t method1 = options.GetFormConversionMethod1();
  // Mode 3 needs a first method of 3, or a first method of 2 with a second of 3; every other pair
  // gives 1.
  formMode_ = (method1 == 3 || (method1 == 2 && options.GetFormConversionMethod2() == 3)) ? 3 : 1;
  const std::shared_ptr<Draw>& drawer = document_->GetDrawer();
  if (!drawer) throw Error(kHtmlFunction, ERR_INCONSISTENCY, __LINE__, 0, "the document has no page drawer");

  drawer->DrawSelectedPages(selected_, false, monitor_, formMode_, [&](std::uint32_t number) {
    pageNumber_ = number;
    document_->imagesToBkgrnd = options.GetImagesToBkgrnd();
  });
  document_->MarkAllSelectedTokens(0);

  // With an empty path there is no file, and the later steps also leave out the folder, the
  // pictures and the script.
  if (!path_.empty()) file_ = std::make_unique<File>(path_, true, false, true, false);
  pageCount_ = document_->GetNumberOfPages();
  // Four steps are reserved per page: page 3 is reported as 8 by HeadPass and as 10 by BodyPass.
  ProgressMonitorWrapper progress(monitor_, 0, 4 * static_cast<std::int32_t>(pageCount_), 0,
                                  PROGRESS_MSG_OPERATION, 1);
  // Points to a local object, so the two passes can run only from within this method.
  progress_ = &progress;
  scriptSource_ = GetResourceFullPath(kScriptResource);

  HeadPass();
  BodyPass();

  out_ += "\n</body>\n</html>\n";
  if (file_) {
    file_->Write(out_.data(), out_.size());
    file_->Close();
    file_.reset();
  } else {
    text_ = out_;
  }
  progress_ = nullptr;
}

// Keeps the style element open during the page loop, since WriteFontClass appends a rule whenever
// a token brings a new font.
void PDF2HTML::HeadPass() {
  const Options& options = document_->GetOptions();
  const std::shared_ptr<Draw>& drawer = document_->GetDrawer();
  out_ += "<html>\n<head><meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\">\n";
  out_ += "<style type=\"text/css\">\n<!--\n";
  // Has to come before any new picture is saved. BodyPass links a background if its file exists,
  // so one left from an earlier run could show up on a page that gets none now.
  if (!path_.empty()) RemoveEarlierPictures();
  // Indexed by page number from 1, slot 0 staying unused; null marks a page without selection.
  pages_.assign(pageCount_ + 1, nullptr);
  for (std::uint32_t p = 1; p <= pageCount_; ++p) {
    pageNumber_ = p;
    const std::shared_ptr<Page> page = document_->GetPage(p);
    page->CreateTokenizer();
    progress_->SetProgress(4 * static_cast<std::int32_t>(p - 1));
    const bool ocr = page->IsOCRPage();
    if (ocr) progress_->SetMessage();
    if (!document_->IsAnythingSelectedOnPage(p)) continue;

    auto state = std::make_shared<PageState>();
    state->page = page;
    state->analyser = page->tokenizer;
    // Stored before the analysis starts, so that CleanUp finds the sequence if a later step
    // throws.
    pages_[p] = state;
    if (!state->analyser) throw Error(kHtmlFunction, ERR_INCONSISTENCY, __LINE__, p);
    document_->imagesToBkgrnd = options.GetImagesToBkgrnd();
    state->analyser->BuildPageStructure(false, false);
    state->first = state->analyser->BuildParagraphs(true, page);
    width_ = static_cast<std::int32_t>(page->GetWidth(true));
    height_ = static_cast<std::int32_t>(page->GetHeight(true));
    // Needs the finished sequence, and runs before the loop below writes font rules, which depend
    // on the underline flag.
    state->analyser->DetectUnderlinesFromLines(state->first, page);

    if (!ocr && !path_.empty()) {
      document_->backgroundContentPresent = false;
      // Meant for the drawing below alone: it is cleared after the picture is saved, and by
      // CleanUp if something throws in between.
      document_->vectorGraphicsAsShapes = options.GetLinesToRTF();
      // Sets filesFolder_, which GetBackgroundPicturePath puts in front of the file name.
      CreateFilesDir();
      // A page too large for the pixel cap at the asked resolution is drawn at the highest one
      // that fits (the image element scales it to the page); a page too large even at the
      // lowest one goes without its picture. The option is put back however the drawing ends.
      Options& writable = document_->options;
      const std::uint32_t requested = writable.GetBackgroundImageSPI();
      const double resolution = FitPageResolution(requested, page->GetWidth(true), page->GetHeight(true));
      std::shared_ptr<ImageConverter> picture;
      if (resolution > 0) {
        // The cast cuts the fraction off, which keeps the value at or below the limit: 149.7
        // becomes 149.
        writable.SetBackgroundImageSPI(static_cast<std::uint32_t>(resolution));
        try {
          picture = drawer->CropPageImage(!document_->imagesToBkgrnd, true, 0, 0, 0, 0, monitor_, page);
        } catch (...) {
          writable.SetBackgroundImageSPI(requested);
          throw;
        }
        writable.SetBackgroundImageSPI(requested);
      }
      // Without a picture no file is written, and BodyPass then leaves the image element out.
      if (picture) picture->SaveJPEG(GetBackgroundPicturePath(p), options.GetImageQuality());
      document_->vectorGraphicsAsShapes = false;
    }

    for (Token* token = state->first; token; token = token->next) {
      if (!token->isSelected) continue;
      // Links must be found before the classes are written, because linkCount decides whether a
      // token needs one font rule or one for each run.
      if (token->kind == Token::kText && options.GetProcessHyperLinks()) token->DetectHyperLink();
      if (token->kind == Token::kText) WriteTokenFontClasses(*token);
    }
  }

  out_ += "-->\n</style>\n<script type=\"text/javascript\" src=\"";
  if (path_.empty()) {
    out_ += EscapeText(u"_files/");
  } else {
    out_ += PictureLink(u"");
  }
  out_ += kScriptName;
  out_ += "\"></script>\n</head>\n<body>\n";
}

void PDF2HTML::BodyPass() {
  const Options& options = document_->GetOptions();
  // Top edge of the next page box: two pages 842 high start at 0 and 852. Pages without selection
  // take no room.
  double top = 0;
  for (std::uint32_t p = 1; p <= pageCount_; ++p) {
    pageNumber_ = p;
    const std::shared_ptr<PageState>& state = pages_[p];
    if (!state) continue;
    Page& page = *state->page;
    progress_->SetProgress(4 * static_cast<std::int32_t>(p - 1) + 2);
    width_ = static_cast<std::int32_t>(page.GetWidth(true));
    height_ = static_cast<std::int32_t>(page.GetHeight(true));
    // Half the width as a negative margin centres the box: 595 gives -297 from the middle of the
    // window.
    out_ += "<div style=\"position:absolute;left:50%;margin-left:-" + std::to_string(width_ / 2) +
            "px;top:" + HtmlFixed(top, 2) + "px;width:" + std::to_string(width_) +
            "px;height:" + std::to_string(height_) + "px;border-style:outset;overflow:hidden\">\n";

    if (!page.IsOCRPage() && !path_.empty()) {
      const std::u16string background = GetBackgroundPicturePath(p);
      if (!filesFolder_.empty() && FileDirExists(background)) {
        // Cutting the folder off leaves the bare file name, to which PictureLink adds the relative
        // folder.
        out_ += "<div style=\"position:absolute;left:0px;top:0px\">\n<img src=\"" +
                PictureLink(background.substr(filesFolder_.size())) + "\" width=" + std::to_string(width_) +
                " height=" + std::to_string(height_) + "></div>\n";
      }
    }
    if (options.GetLinesToRTF() && DrawShapes(page)) shapesSeen_ = true;
    if (shapesSeen_ && !path_.empty()) CopyScript();

    for (const Token* token = state->first; token; token = token->next) {
      if (!token->isSelected) continue;
      // The smaller of two opposite edges is the near one whichever way the token runs; a position
      // off the page is moved to 0.
      const double left = std::max(0.0, static_cast<double>(std::min(token->left, token->right)));
      const double tokenTop = std::max(0.0, static_cast<double>(std::min(token->top, token->baseline)));
      if (token->kind == Token::kObject) {
        WritePictureToken(*token, left, tokenTop);
      } else if (token->kind == Token::kText) {
        // The tag is left open on purpose: WriteText adds the class and the closing bracket with
        // its first piece.
        out_ += "<div style=\"position:absolute;left:" + HtmlFixed(left, 2) + "px;top:" + HtmlFixed(tokenTop, 2) +
                "px\"";
        const bool oneFont = token->fontIndex != 0 && token->linkCount == 0 && !token->charFonts.empty();
        if (oneFont) {
          WriteText(EscapeText(token->text), token->charFonts.front(), true, true, true, 0);
        } else if (token->charFonts.empty()) {
          // A token without per-character fonts keeps its text under its token font.
          WriteText(EscapeText(token->text), token->fontIndex, true, true, true, 0);
        } else {
          WriteMultiFontText(*token);
        }
        out_ += "</div>\n";
      }
    }
    // Frees each page's tokens as soon as its box is written; no token pointer may be used past
    // this point.
    state->analyser->DeleteSequence();
    state->first = nullptr;
    out_ += "</div>\n";
    // Every box written moves the next one down, whatever it held.
    top += height_ + 10;
  }
  // The page boxes call the script's drawing object: the script goes along whenever it is linked.
  if (!path_.empty()) CopyScript();
}

// Chooses fonts by the same conditions as the token loop in BodyPass. If the two drift apart, text
// is given a class that has no rule.
void PDF2HTML::WriteTokenFontClasses(const Token& token) {
  if (token.charFonts.empty()) {
    WriteFontClass(token.fontIndex);
    return;
  }
  if (token.fontIndex != 0 && token.linkCount == 0) {
    WriteFontClass(token.charFonts.front());
    return;
  }
  for (std::size_t k = 0; k < token.charFonts.size(); ++k) {
    // Acts at the end of each run of equal fonts: 3, 3, 5, 3 asks for 3, 5 and 3 again, and the
    // repeat is dropped by WriteFontClass.
    if (k + 1 == token.charFonts.size() || token.charFonts[k + 1] != token.charFonts[k])
      WriteFontClass(token.charFonts[k]);
  }
}

void PDF2HTML::WriteFontClass(std::int32_t font) {
  // The number is recorded before the lookup, so a font without data is not looked up again; its
  // class then simply has no rule.
  if (!fontsWritten_.insert(font).second) return;
  const FontDataPtr data = font >= 0 ? document_->GetFontTracker().GetFont(static_cast<std::uint32_t>(font)) : nullptr;
  if (!data) return;
  const std::string cls = GetClassName(font);
  const std::uint32_t c = data->colour;
  const bool bold = HtmlContains(data->name, u"Bold") || data->isBold;
  // Adding 0.05 before rounding to one place pushes sizes upwards: 11.92 becomes 11.97 and is
  // written as 12.0.
  const std::string properties = "{font-family:" + GetFontFace(data->name) + ";font-size:" +
                                 HtmlFixed(data->size + 0.05, 1) + "px;color:rgb(" + std::to_string((c >> 16) & 0xFF) +
                                 "," + std::to_string((c >> 8) & 0xFF) + "," + std::to_string(c & 0xFF) +
                                 ");font-weight:" + (bold ? "bold" : "normal") + ";font-style:" +
                                 (data->isItalic ? std::string("italic") : GetFontStyle(data->name));
  out_ += "span." + cls + properties;
  if (data->isUnderlined) {
    out_ += ";text-decoration: underline}\n";
  } else if (data->isStrikeOut) {
    out_ += ";text-decoration: line-through}\n";
  } else {
    out_ += ";text-decoration: none}\n";
  }
  // The box has the class of its first run, and a decoration on a box is drawn through everything
  // inside it. It therefore stays on the spans, or one underlined run would underline the whole
  // token.
  out_ += "div." + cls + properties + ";text-decoration: none}\n";
}

// Appends `escaped` as it stands, link markup included, so callers must have escaped it. `openDiv`
// completes the tag BodyPass left open; `script` is -1 for subscript, 1 for superscript and 0 for
// neither.
void PDF2HTML::WriteText(const std::string& escaped, std::int32_t font, bool openDiv, bool useClass,
                         bool closeSpan, std::int32_t script) {
  const std::string cls = useClass ? GetClassName(font) : std::string();
  if (openDiv) {
    out_ += useClass ? " class=\"" + cls + "\">" : std::string(">");
  }
  if (useClass) out_ += "<span class=\"" + cls + "\">";
  if (script == -1) out_ += "<sub>";
  if (script == 1) out_ += "<sup>";
  out_ += escaped;
  if (script == -1) out_ += "</sub>";
  if (script == 1) out_ += "</sup>";
  if (useClass && (openDiv || closeSpan)) out_ += "</span>";
}

void PDF2HTML::WriteMultiFontText(const Token& token) {
  const std::u16string& text = token.text;
  // The shorter length keeps every index valid in both the text and the font list.
  const auto n = static_cast<std::int32_t>(std::min(text.size(), token.charFonts.size()));
  const bool subSupers = document_->GetOptions().GetProcessSubSupers();
  bool written = false;
  std::int32_t s0 = 0;
  for (std::int32_t e0 = 0; e0 < n; ++e0) {
    const std::int32_t font = token.charFonts[static_cast<std::size_t>(e0)];
    // Goes on until the font changes: fonts 3, 3, 5 give the runs 0 to 1 and 2 to 2, with s0 and
    // e0 both inclusive.
    if (e0 + 1 < n && token.charFonts[static_cast<std::size_t>(e0) + 1] == font) continue;
    // The addresses lying wholly inside this run, in order.
    std::vector<const TokenLink*> links;
    // Looks at two links at most, however high linkCount is.
    for (std::int32_t k = 0; k < std::min(token.linkCount, 2); ++k) {
      const TokenLink& link = token.links[k];
      // Link positions count from 1 and include the last character: 5 to 9 means indexes 4 to 8,
      // so lastChar also serves as the exclusive end for `piece`. A link that crosses a font
      // change fits no run and stays plain text.
      if (link.firstChar < 1 || link.lastChar < link.firstChar) continue;
      if (link.firstChar - 1 >= s0 && link.lastChar - 1 <= e0) links.push_back(&link);
    }
    auto piece = [&](std::int32_t from, std::int32_t to) {
      return EscapeText(std::u16string_view(text).substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from)));
    };
    if (links.empty()) {
      std::int32_t script = 0;
      if (subSupers) {
        for (const ScriptRun& run : token.scriptRuns) {
          // The script run must cover exactly this font run; a partial match leaves the text on
          // the line.
          if (run.first == s0 && run.last == e0) script = run.raised ? 1 : -1;
        }
      }
      WriteText(piece(s0, e0 + 1), font, !written, true, true, script);
    } else {
      // The run's text with its addresses as links (or as text, for a scheme not allowed).
      std::string body;
      std::int32_t at = s0;
      for (const TokenLink* link : links) {
        // An address overlapping the one before it is left as text.
        if (link->lastChar <= at) continue;
        // A link that starts inside the previous one keeps just its remainder: after 1 to 5, a
        // link 4 to 9 shows characters 6 to 9.
        const std::int32_t first = std::max(at, link->firstChar - 1);
        body += piece(at, first);
        const std::string shown = piece(first, link->lastChar);
        if (IsLinkAllowed(link->address)) {
          body += "<A HREF=\"" + EscapeText(link->address) + "\">" + shown + "</A>";
        } else {
          body += shown;
        }
        at = link->lastChar;
      }
      body += piece(at, e0 + 1);
      WriteText(body, font, !written, true, true, 0);
    }
    written = true;
    s0 = e0 + 1;
  }
  // With no characters to write, no piece has completed the tag from BodyPass, so it is closed
  // here.
  if (!written) out_ += ">";
}

void PDF2HTML::WritePictureToken(const Token& token, double left, double top) {
  if (document_->imagesToBkgrnd || path_.empty() || !token.object) return;
  CreateFilesDir();
  // Counted before the conversion can fail, so numbers may have gaps but no name is used twice.
  ++pictureCounter_;
  // Offsets of 0 with extents of 1 stand for the whole image, for which null is passed instead of
  // a crop.
  const bool cropped = token.cropLeft != 0 || token.cropTop != 0 || token.cropWidth != 1 || token.cropHeight != 1;
  const double crop[4] = {token.cropLeft, token.cropTop, token.cropWidth, token.cropHeight};
  const std::shared_ptr<ImageConverter> picture = token.object->CreateConverter(
      token.colour & 0xFFFFFF, cropped ? crop : nullptr, false, InvertRotationAngle(token.rotation));
  if (!picture || !picture->IsLoaded()) return;
  // Brings the picture within the JPEG side limit before saving; the element below still uses the
  // token's size, so the place on the page does not change.
  picture->ShrinkToSide(kJPEGLargestSide);
  const std::u16string name = u"image" + U8ToU16(std::to_string(pictureCounter_)) + u".jpg";
  picture->SaveJPEG(filesFolder_ + name, document_->GetOptions().GetImageQuality());
  const double right = std::max(token.left, token.right);
  const double bottom = std::max(token.top, token.baseline);
  out_ += "<div style=\"position:absolute;left:" + HtmlFixed(left, 2) + "px;top:" + HtmlFixed(top, 2) +
          "px\">\n<img src=\"" + PictureLink(name) + "\" width=" + HtmlFixed(right - left, 2) +
          " height=" + HtmlFixed(bottom - top, 2) + "></div>\n";
}

bool PDF2HTML::DrawShapes(Page& page) {
  if (!page.shapes || page.shapes->empty()) return false;
  // The list holds the newest record first.
  const std::vector<Shape> shapes(page.shapes->rbegin(), page.shapes->rend());
  out_ += ShapesScript(shapes);
  // The records are used up once written, and the list, its first record and its top index are
  // reset together.
  page.shapes->clear();
  page.firstShape = {};
  page.shapesTop = -1;
  return true;
}

void PDF2HTML::CreateFilesDir() {
  if (!filesFolder_.empty()) return;
  if (path_.empty()) throw Error("Velmora::Tolk::PDF2HTML::CreateFilesDir", ERR_WRONG_PARAM, __LINE__);
  // For "/out/report.html" the links start with "report_files/" and the folder is
  // "/out/report_files/".
  linkPrefix_ = GetFileStemName(path_) + u"_files/";
  const std::u16string folder = GetFileDirPath(path_) + linkPrefix_;
  CreateDir(folder);
  // Set after CreateDir has succeeded, since a non-empty value makes later calls return at once.
  filesFolder_ = folder;
}

void PDF2HTML::CopyScript() {
  if (scriptCopied_) return;
  CreateFilesDir();
  FileCopy(scriptSource_, filesFolder_ + U8ToU16(kScriptName));
  // Set after the copy, so a failed copy is not taken for a finished one.
  scriptCopied_ = true;
}

void PDF2HTML::RemoveEarlierPictures() {
  namespace fs = std::filesystem;
  // Built from the path because filesFolder_ is still empty at this stage.
  const fs::path folder(U16ToU8(GetFileDirPath(path_) + GetFileStemName(path_) + u"_files"));
  std::error_code error;
  // The status of the entry itself is read, so a symbolic link in the folder's place is not
  // followed and nothing behind it is deleted.
  if (!fs::is_directory(fs::symlink_status(folder, error))) return;
  // Names are collected first and deleted afterwards, as removing files during a directory walk
  // leaves open what the iterator still returns.
  std::vector<fs::path> own;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (error || fs::is_directory(status)) continue;
    if (HtmlIsOwnPicture(it->path().filename().string())) own.push_back(it->path());
  }
  for (const fs::path& file : own) FileRemove(U8ToU16(file.string()));
}

std::u16string PDF2HTML::GetBackgroundPicturePath(std::uint32_t pageNumber) const {
  const std::string digits = std::to_string(pageNumber);
  // Pads to the width of the page count: page 7 of 120 gives "background007.jpg". Both passes must
  // see the same pageCount_ to arrive at the same name.
  const std::size_t width = std::to_string(std::max<std::uint32_t>(pageCount_, 1)).size();
  std::string name = "background";
  if (digits.size() < width) name.append(width - digits.size(), '0');
  return filesFolder_ + U8ToU16(name + digits + ".jpg");
}

std::string PDF2HTML::PictureLink(const std::u16string& name) const {
  // Before CreateFilesDir has run the prefix is worked out the same way, so the script link in the
  // head is right even when no page needed the folder yet.
  const std::u16string prefix = linkPrefix_.empty() ? GetFileStemName(path_) + u"_files/" : linkPrefix_;
  return EscapeText(U8ToU16(EncodeLinkPath(prefix + name)));
}

}  // namespace Velmora::Tolk
