/*
 * Runs Tesseract's layout analysis, recognition and orientation detection on pictures held behind
 * numeric handles, answering in OcrResult codes. A page goes through LoadImage, GetOrientation if
 * wanted, AnalyseLayout, any WriteZone calls, Recognise and GetLetters, in that order: a turned
 * picture replaces the loaded one, zones are measured on it, and recognition goes on with the page
 * the layout step gave Tesseract. One api_ object holds that page for all images, so the steps
 * from AnalyseLayout to GetLetters must finish for one image before another begins them.
 */
#include "platform/ocrengine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace Velmora::Platform {

namespace {

namespace R = OcrResult;

struct PixDeleter {
  void operator()(Pix* pix) const {
    if (pix) pixDestroy(&pix);
  }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

struct OcrZoneEntry {
  OcrZone layout;
  OcrRectangle box;
};

// One loaded picture. pix is null once ReleaseImage has run, and Find then treats the handle as
// unknown. gray picks one or three bytes a pixel in ExtractPicture; zones are in the coordinates
// of pix after any turn.
struct OcrImageState {
  PixPtr pix;
  bool gray = false;
  std::uint32_t resolution = 0;
  std::vector<OcrZoneEntry> zones;
  bool analysed = false;
};

// Storage behind one block handle. Each operation that makes a block fills one of the three
// vectors and hands out a pointer into it.
struct OcrBlock {
  std::vector<OcrLetter> letters;
  std::vector<OcrRectangle> rectangles;
  std::vector<std::uint8_t> bits;
};

// The layout view's block kinds for Tesseract's, and their classes.
std::int32_t ZoneType(tesseract::PolyBlockType type) {
  switch (type) {
    case tesseract::PT_FLOWING_TEXT: return 1;
    case tesseract::PT_HEADING_TEXT: return 2;
    case tesseract::PT_EQUATION: return 3;
    case tesseract::PT_INLINE_EQUATION: return 4;
    case tesseract::PT_FLOWING_IMAGE: return 5;
    case tesseract::PT_HEADING_IMAGE: return 6;
    case tesseract::PT_VERTICAL_TEXT: return 7;
    case tesseract::PT_CAPTION_TEXT: return 8;
    case tesseract::PT_TABLE: return 9;
    case tesseract::PT_PULLOUT_TEXT: return 10;
    case tesseract::PT_PULLOUT_IMAGE: return 11;
    case tesseract::PT_HORZ_LINE: return 17;
    case tesseract::PT_VERT_LINE: return 18;
    case tesseract::PT_NOISE: return 19;
    default: return 0;
  }
}

// Class 2 makes GetLetters drop the letters centred in the zone, class 1 makes AnalyseLayout
// report text, and class 0 does neither. ZoneType never returns 16; a caller writes that type back
// for a zone to be taken as a picture.
std::int32_t ZoneClass(std::int32_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 7: case 8: case 9: case 10: return 1;
    case 5: case 6: case 11: case 16: return 2;
    default: return 0;
  }
}

// UTF-8 to UTF-16 code units; a malformed sequence gives U+FFFD.
std::u16string OcrUtf16(const char* text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t c = *p;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    ++p;
    if (more < 0) {
      out += u'\uFFFD';
      continue;
    }
    // Strips the length bits from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes. C3 A9 leaves 3, then 3 << 6 | 0x29 gives U+00E9.
    if (more > 0) c &= 0x3F >> more;
    bool bad = false;
    for (int i = 0; i < more; ++i) {
      // The offending byte is not consumed but read again as the start of the next character. The
      // terminating zero fails this test too, so a cut-off sequence cannot run past the end.
      if ((*p & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      c = c << 6 | (*p++ & 0x3F);
    }
    if (bad || c > 0x10FFFF) {
      out += u'\uFFFD';
    } else if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Letter boxes are 16-bit, so values outside 0..65535 stop at the nearest end instead of wrapping:
// a width of -5 becomes 0, not 65531.
std::uint16_t Clamp16(long value) { return static_cast<std::uint16_t>(std::clamp(value, 0L, 65535L)); }

class TesseractEngine final : public OcrEngine {
 public:
  ~TesseractEngine() override { ShutDown(); }

  std::int32_t Start() override {
    if (started_) return R::kOk;
    if (api_.Init(nullptr, "eng") != 0) return R::kEngineFailed;
    started_ = true;
    return R::kOk;
  }

  // Also run by the destructor, so it has to work without a successful Start. Clearing blocks_
  // ends the life of the arrays given to callers; the pixel limits and lastHandle_ carry over to
  // the next Start.
  std::int32_t ShutDown() override {
    images_.clear();
    blocks_.clear();
    if (osd_) {
      osd_->End();
      osd_.reset();
    }
    if (started_) api_.End();
    started_ = false;
    return R::kOk;
  }

  std::int32_t FindSetting(const std::string& name, OcrHandle& setting) override {
    if (!started_) return R::kNotStarted;
    static const char* const kNames[] = {"Kernel.Img.Max.Pix.X", "Kernel.Img.Max.Pix.Y",
                                         "Kernel.Img.ForceTestRecognition", "Kernel.Decomp.FindRotatedText",
                                         "Kernel.OcrMgr.PreferAccurateEngine"};
    for (OcrHandle i = 0; i < std::size(kNames); ++i) {
      if (name == kNames[i]) {
        // Handles are the position in kNames plus one, so 0 is no setting. SetSetting relies on
        // this order: 1 and 2 must remain the X and Y limits.
        setting = i + 1;
        return R::kOk;
      }
    }
    return R::kUnknownSetting;
  }

  std::int32_t SetSetting(OcrHandle setting, std::int32_t value) override {
    if (!started_) return R::kNotStarted;
    if (setting < 1 || setting > 5) return R::kWrongHandle;
    if (setting <= 2) {
      // Keeps both limits positive, as LoadImage compares them as unsigned numbers.
      if (value < 1) return R::kWrongArgument;
      (setting == 1 ? maxX_ : maxY_) = value;
    }
    // The other three steer choices Tesseract makes on its own.
    return R::kOk;
  }

  std::int32_t Configure(OcrOperation, std::int32_t) override { return started_ ? R::kOk : R::kNotStarted; }

  std::int32_t LoadImage(const std::uint8_t* bytes, const OcrImageDescriptor& d, OcrHandle& image) override {
    if (!started_) return R::kNotStarted;
    const std::uint32_t depth = d.bitsPerPixel;
    // The row length is checked in 64 bits because width * 3 can exceed 32. A 1000-pixel RGB row
    // needs at least 3000 bytes; any more is padding that the row stride skips.
    if (!bytes || d.width == 0 || d.height == 0 || (depth != 24 && depth != 8) ||
        std::uint64_t{d.rowBytes} < std::uint64_t{d.width} * (depth / 8)) {
      return R::kWrongArgument;
    }
    if (d.width > static_cast<std::uint32_t>(maxX_) || d.height > static_cast<std::uint32_t>(maxY_))
      return R::kTooLarge;
    PixPtr pix(pixCreate(static_cast<l_int32>(d.width), static_cast<l_int32>(d.height), depth == 24 ? 32 : 8));
    if (!pix) return R::kEngineFailed;
    pixSetResolution(pix.get(), static_cast<l_int32>(d.xResolution), static_cast<l_int32>(d.yResolution));
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (std::uint32_t y = 0; y < d.height; ++y) {
      const std::uint8_t* row = bytes + std::uint64_t{y} * d.rowBytes;
      l_uint32* line = data + std::int64_t{y} * wpl;
      if (depth == 24) {
        for (std::uint32_t x = 0; x < d.width; ++x, row += 3) {
          line[x] = l_uint32{row[0]} << L_RED_SHIFT | l_uint32{row[1]} << L_GREEN_SHIFT |
                    l_uint32{row[2]} << L_BLUE_SHIFT;
        }
      } else {
        // The macro puts the byte where Leptonica expects it within a 32-bit word; a plain byte
        // copy would misplace pixels on a little-endian machine.
        for (std::uint32_t x = 0; x < d.width; ++x) SET_DATA_BYTE(line, x, row[x]);
      }
    }
    image = ++lastHandle_;
    OcrImageState& state = images_[image];
    state.pix = std::move(pix);
    state.gray = depth == 8;
    state.resolution = d.xResolution;
    return R::kOk;
  }

  std::int32_t PrepareImage(OcrHandle image) override { return Find(image) ? R::kOk : Fail(); }

  // Turns the stored picture upright at once; code reports the turn that was needed. Zones are not
  // moved with the picture, so this has to come before AnalyseLayout.
  std::int32_t GetOrientation(OcrHandle image, std::int32_t& code) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    code = 1;
    // The orientation data is loaded at the first request and kept until ShutDown, in its own
    // TessBaseAPI so that detection leaves the page and mode in api_ untouched.
    if (!osd_) {
      osd_ = std::make_unique<tesseract::TessBaseAPI>();
      if (osd_->Init(nullptr, "osd") != 0) {
        osd_.reset();
        return R::kEngineFailed;
      }
      osd_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    }
    osd_->SetImage(state->pix.get());
    osd_->SetSourceResolution(static_cast<int>(state->resolution));
    int degrees = 0;
    float confidence = 0, scriptConfidence = 0;
    const char* script = nullptr;
    // A page with too little text has no orientation to tell; it is read as it stands.
    if (osd_->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence)) {
      // Tesseract names the angle the text stands turned clockwise; turning the page on by
      // the rest of the circle makes it upright.
      const int turn = (360 - degrees % 360) % 360;
      // Text found at 270 degrees needs a turn of 90, so code 2; text at 90 needs 270, so code 4.
      // At 0 the outer modulo brings 360 back to 0, code 1.
      code = 1 + turn / 90;
    }
    osd_->Clear();
    if (code != 1) Turn(*state, code);
    return R::kOk;
  }

  std::int32_t TurnImage(OcrHandle image, std::int32_t code) override {
    // GetOrientation has turned the picture upright already.
    if (!Find(image)) return Fail();
    return code >= 1 && code <= 4 ? R::kOk : R::kWrongArgument;
  }

  std::int32_t AnalyseLayout(OcrHandle image) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    api_.SetPageSegMode(tesseract::PSM_AUTO);
    api_.SetImage(state->pix.get());
    api_.SetSourceResolution(static_cast<int>(state->resolution));
    state->zones.clear();
    std::unique_ptr<tesseract::PageIterator> it(api_.AnalyseLayout());
    bool text = false;
    if (it) {
      do {
        OcrZoneEntry zone;
        zone.layout.type = ZoneType(it->BlockType());
        zone.layout.value = ZoneClass(zone.layout.type);
        int l = 0, t = 0, r = 0, b = 0;
        it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b);
        zone.box = {l, t, r, b};
        text = text || zone.layout.value == 1;
        state->zones.push_back(zone);
      } while (it->Next(tesseract::RIL_BLOCK));
    }
    // Set even when kNoText is answered, so a caller may still go on to Recognise.
    state->analysed = true;
    return text ? R::kOk : R::kNoText;
  }

  std::int32_t AfterLayout(OcrHandle image) override { return Find(image) ? R::kOk : Fail(); }

  std::int32_t GetZoneCount(OcrHandle image, std::int32_t& count) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    count = static_cast<std::int32_t>(state->zones.size());
    return R::kOk;
  }

  std::int32_t ReadZone(OcrHandle image, std::int32_t kind, OcrZone& zone, std::int32_t index) override {
    OcrZoneEntry* entry = Zone(image, kind, index);
    if (!entry) return Fail();
    zone = kind == 4 ? entry->layout : OcrZone{entry->layout.value, 0};
    return R::kOk;
  }

  std::int32_t WriteZone(OcrHandle image, std::int32_t kind, const OcrZone& zone, std::int32_t index) override {
    OcrZoneEntry* entry = Zone(image, kind, index);
    if (!entry) return Fail();
    // Takes effect in GetLetters, which looks at the class for each letter. Recognise does not
    // consult the zones, so a class may be changed before or after it.
    entry->layout.value = zone.value;
    if (kind == 4) entry->layout.type = zone.type;
    return R::kOk;
  }

  std::int32_t Recognise(OcrHandle image) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    if (!state->analysed) return R::kWrongArgument;
    return api_.Recognize(nullptr) == 0 ? R::kOk : R::kEngineFailed;
  }

  // Walks the symbols in reading order, carrying the baseline and top found at a line's start on
  // to its later letters. A block is made even when nothing was read; count is then 0 and the
  // handle still has to be released.
  std::int32_t GetLetters(OcrHandle image, OcrHandle& block, const OcrLetter*& letters,
                          std::int32_t& count) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    OcrBlock out;
    std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
    if (it) {
      it->Begin();
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      bool lineStarted = false;
      OcrLetter previous;
      int lineTop = 0;
      do {
        // In a do-while, continue jumps to the Next call in the condition, so a skipped symbol
        // still moves the walk on.
        if (it->Empty(tesseract::RIL_SYMBOL)) continue;
        int l = 0, t = 0, r = 0, b = 0;
        if (!it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) continue;
        if (InPictureZone(*state, (l + r) / 2, (t + b) / 2)) continue;
        // The second condition makes the first letter kept fetch the line values even if symbols
        // before it were skipped; they would otherwise still be zero.
        const bool lineStart = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || !lineStarted;
        if (lineStart) {
          if (!it->Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)) x1 = x2 = 0, y1 = y2 = b;
          int ll = 0, lr = 0, lb = 0;
          if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &ll, &lineTop, &lr, &lb)) lineTop = t;
          lineStarted = true;
        }
        const double centre = (l + r) / 2.0;
        // Interpolates along a sloping baseline: from (100, 200) to (500, 208), a letter centred
        // at 300 gets 204. Equal x values would divide by zero, so y1 is taken alone.
        const float baseline =
            x2 != x1 ? static_cast<float>(y1 + (y2 - y1) * (centre - x1) / double(x2 - x1)) : static_cast<float>(y1);
        if (!lineStart && it->IsAtBeginningOf(tesseract::RIL_WORD)) {
          // A space letter spans the gap between the words of a line.
          OcrLetter space = previous;
          // The copy supplies top and height. After a letter at left 100 with width 20, a word
          // beginning at 130 gets a space at 120, 10 wide; overlapping boxes give width 0.
          const long gapLeft = long{previous.left} + previous.width;
          space.left = Clamp16(gapLeft);
          space.width = Clamp16(l - gapLeft);
          space.code = u' ';
          space.baseline = baseline;
          out.letters.push_back(space);
        }
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text) continue;
        OcrLetter letter;
        letter.left = Clamp16(l);
        // Every letter of a line stands from the line's top to its baseline, as characters of
        // one font do: the ink boxes of small letters would read as changes of size.
        letter.top = Clamp16(std::min(lineTop, t));
        letter.width = Clamp16(r - l);
        // With top 180 and baseline 204.4 the height is 24; the floor of 1 covers a top at or
        // below the baseline.
        letter.height = Clamp16(std::max(1L, std::lround(baseline) - letter.top));
        letter.baseline = baseline;
        for (const char16_t unit : OcrUtf16(text.get())) {
          letter.code = unit;
          out.letters.push_back(letter);
        }
        previous = letter;
      } while (it->Next(tesseract::RIL_SYMBOL));
    }
    block = ++lastHandle_;
    // The letters are moved into the map before their address is taken. Map entries stay put when
    // others are added, so the pointer lasts until ReleaseBlock or ShutDown, even after the image
    // is dropped.
    OcrBlock& kept = blocks_[block] = std::move(out);
    letters = kept.letters.data();
    count = static_cast<std::int32_t>(kept.letters.size());
    return R::kOk;
  }

  std::int32_t GetZoneRectangles(OcrHandle image, OcrHandle& block, const OcrRectangle*& rectangles,
                                 std::int32_t& count, std::int32_t zone) override {
    OcrZoneEntry* entry = Zone(image, 2, zone);
    if (!entry) return Fail();
    block = ++lastHandle_;
    OcrBlock& kept = blocks_[block];
    kept.rectangles.push_back(entry->box);
    rectangles = kept.rectangles.data();
    count = 1;
    return R::kOk;
  }

  std::int32_t ExtractPicture(OcrHandle image, const OcrRectangle& rectangle, OcrImageDescriptor& descriptor,
                              OcrHandle& block, const std::uint8_t*& bits) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    const l_int32 width = pixGetWidth(state->pix.get()), height = pixGetHeight(state->pix.get());
    // Clips to the picture: with width 40, a range of -5 to 50 becomes 0 to 40. A rectangle left
    // empty by this, or given reversed, is refused below.
    const l_int32 left = std::clamp(rectangle.left, 0, width), right = std::clamp(rectangle.right, 0, width);
    const l_int32 top = std::clamp(rectangle.top, 0, height), bottom = std::clamp(rectangle.bottom, 0, height);
    if (left >= right || top >= bottom) return R::kWrongArgument;
    const std::uint32_t w = static_cast<std::uint32_t>(right - left), h = static_cast<std::uint32_t>(bottom - top);
    const std::uint32_t bytesPerPixel = state->gray ? 1 : 3;
    OcrBlock out;
    out.bits.resize(std::size_t{w} * h * bytesPerPixel);
    const l_uint32* data = pixGetData(state->pix.get());
    const l_int32 wpl = pixGetWpl(state->pix.get());
    std::uint8_t* to = out.bits.data();
    for (l_int32 y = top; y < bottom; ++y) {
      const l_uint32* line = data + std::int64_t{y} * wpl;
      for (l_int32 x = left; x < right; ++x) {
        if (state->gray) {
          *to++ = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
        } else {
          *to++ = static_cast<std::uint8_t>(line[x] >> L_RED_SHIFT);
          *to++ = static_cast<std::uint8_t>(line[x] >> L_GREEN_SHIFT);
          *to++ = static_cast<std::uint8_t>(line[x] >> L_BLUE_SHIFT);
        }
      }
    }
    descriptor = {w, h, state->resolution, state->resolution, w * bytesPerPixel,
                  static_cast<std::uint16_t>(bytesPerPixel * 8)};
    block = ++lastHandle_;
    OcrBlock& kept = blocks_[block] = std::move(out);
    bits = kept.bits.data();
    return R::kOk;
  }

  std::int32_t ReleaseBlock(OcrHandle block) override {
    return blocks_.erase(block) ? R::kOk : R::kWrongHandle;
  }

  // Frees the pixels and Tesseract's results but leaves the map entry for DropImage. Letters must
  // be fetched first, since Clear discards what GetIterator reads; blocks already made are not
  // affected.
  std::int32_t ReleaseImage(OcrHandle image) override {
    OcrImageState* state = Find(image);
    if (!state) return Fail();
    if (started_) api_.Clear();
    state->pix.reset();
    state->zones.clear();
    return R::kOk;
  }

  std::int32_t DropImage(OcrHandle image) override {
    if (!started_) return R::kNotStarted;
    return images_.erase(image) ? R::kOk : R::kWrongHandle;
  }

 private:
  // Answers null both for an engine not started and for an unknown or released image; callers
  // return Fail() next, which tells the two apart.
  OcrImageState* Find(OcrHandle image) {
    if (!started_) return nullptr;
    const auto found = images_.find(image);
    return found == images_.end() || !found->second.pix ? nullptr : &found->second;
  }
  std::int32_t Fail() const { return started_ ? R::kWrongHandle : R::kNotStarted; }

  OcrZoneEntry* Zone(OcrHandle image, std::int32_t kind, std::int32_t index) {
    OcrImageState* state = Find(image);
    if (!state || (kind != 2 && kind != 4) || index < 0 || static_cast<std::size_t>(index) >= state->zones.size())
      return nullptr;
    return &state->zones[static_cast<std::size_t>(index)];
  }

  // Left and top edges count as inside, right and bottom do not, so a point on the border of two
  // adjoining zones falls in one alone. One class 2 zone is enough, even where a text zone
  // overlaps it.
  static bool InPictureZone(const OcrImageState& state, int x, int y) {
    for (const OcrZoneEntry& zone : state.zones) {
      if (zone.layout.value == 2 && x >= zone.box.left && x < zone.box.right && y >= zone.box.top &&
          y < zone.box.bottom)
        return true;
    }
    return false;
  }

  // Turns the picture clockwise by the quarter turns the orientation code names.
  static void Turn(OcrImageState& state, std::int32_t code) {
    // pixRotateOrth counts clockwise quarter turns, so code 2 passes 1 and code 4 passes 3. It
    // returns a new picture, and reset frees the old one.
    Pix* turned = pixRotateOrth(state.pix.get(), code - 1);
    if (turned) state.pix.reset(turned);
  }

  tesseract::TessBaseAPI api_;
  std::unique_ptr<tesseract::TessBaseAPI> osd_;
  bool started_ = false;
  std::int32_t maxX_ = kOcrDefaultMaxPixels;
  std::int32_t maxY_ = kOcrDefaultMaxPixels;
  // One counter serves images and blocks and is raised before use, so the first handle is 1 and a
  // block's number differs from an image's.
  OcrHandle lastHandle_ = 0;
  std::map<OcrHandle, OcrImageState> images_;
  std::map<OcrHandle, OcrBlock> blocks_;
};

}  // namespace

std::unique_ptr<OcrEngine> CreateTesseractEngine() { return std::make_unique<TesseractEngine>(); }

}  // namespace Velmora::Platform
