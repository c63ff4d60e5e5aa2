/*
 * Recognises the text in a page's selected rectangles and returns it as a chain of tokens. Do
 * wraps DoSteps, which renders the selection into one picture, lets the engine load, orient, lay
 * out and recognise it, and feeds the letters to a tokenizer of its own. The engine is shared by
 * the process: its mutex is held from start-up to the last release, so recognitions run one after
 * another, and SetEngine and the release hook wait for them. Recognition hands the engine's
 * objects back on each exit. On the way the page may be turned and its background regions
 * replaced.
 */
#include "engine/input/ocr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/fontenum.h"
#include "engine/layout/occupancygrid.h"
#include "engine/layout/tokenizer.h"
#include "engine/limits.h"
#include "engine/writers/jpegencoder.h"

namespace Velmora::Tolk::OCR {

// Called with the byte count just before RenderSelection allocates a picture; a rendered picture
// that is taken over whole does not report here.
std::function<void(std::uint64_t bytes)> pictureAllocated;

namespace {

constexpr const char* kDo = "Velmora::Tolk::OCR::Do";
// The largest picture side the engine's pixel limits are raised to.
constexpr std::uint64_t kMaxSide = 32000;

namespace Result = Platform::OcrResult;
using Platform::OcrOperation;

// The process-wide engine: started on first use, shut down by the engine's last UnInitialize.
struct OcrEngineState {
  // Guards the other fields and is held for a whole recognition, not only while the engine is
  // started.
  std::mutex mutex;
  std::shared_ptr<Platform::OcrEngine> engine;
  // Set only after Start succeeded, so a failed start is tried again by the next recognition.
  bool started = false;
  // The engine came from SetEngine; shutting down then keeps the pointer, and the next recognition
  // starts the same engine again.
  bool replaced = false;
};

// Never destroyed: Tesseract's own caches may be gone before the statics of this file.
OcrEngineState& EngineState() {
  static OcrEngineState* const state = new OcrEngineState;
  return *state;
}

// The caller holds the mutex. An engine that was not started is not shut down, and one that
// DoSteps created is dropped so that the next use creates a new one.
void OcrShutDownEngine(OcrEngineState& state) {
  if (state.engine && state.started) state.engine->ShutDown();
  state.started = false;
  if (!state.replaced) state.engine.reset();
}

// Takes the lock, so it waits until a running recognition has given its objects back.
void OcrReleaseHook() {
  OcrEngineState& state = EngineState();
  std::lock_guard lock(state.mutex);
  OcrShutDownEngine(state);
}

void OcrRegisterHook() {
  static std::once_flag once;
  std::call_once(once, [] { SetOcrReleaseHook(&OcrReleaseHook); });
}

// The rows of a recognition: the engine objects it holds are released on every way out.
class Recognition {
 public:
  // Keeps only a reference, so the engine must outlive this object; DoSteps sees to that by
  // holding the lock longer.
  explicit Recognition(Platform::OcrEngine& engine) : engine_(engine) {}
  ~Recognition() { Release(); }
  Recognition(const Recognition&) = delete;
  Recognition& operator=(const Recognition&) = delete;

  Platform::OcrEngine& engine() { return engine_; }
  EngineObjects& objects() { return objects_; }

  // A failure of a step is its error code with the engine's result as the secondary code.
  void Check(std::int32_t result, std::int32_t code, std::int32_t line) {
    // Recorded on success as well, so lastResult shows the latest checked step.
    objects_.lastResult = result;
    if (result != Result::kOk) Fail(result, code, line);
  }
  // Releases before throwing. That may change lastResult, but the error carries `result`, which
  // was passed by value. The destructor then finds nothing left to release.
  [[noreturn]] void Fail(std::int32_t result, std::int32_t code, std::int32_t line) {
    Release();
    throw Error(kDo, code, line, static_cast<std::int64_t>(result));
  }

  // A setting by name: a failed look-up is `findCode`, a failed change `setCode`.
  void SetNamed(const char* name, std::int32_t value, std::int32_t findCode, std::int32_t setCode,
                std::int32_t line) {
    Platform::OcrHandle setting = 0;
    Check(engine_.FindSetting(name, setting), findCode, line);
    Check(engine_.SetSetting(setting, value), setCode, line);
  }

  // May be called repeatedly, since ReleaseEngineObjects clears both flags.
  void Release() {
    if (objects_.hasImage || objects_.hasLetters) ReleaseEngineObjects(objects_);
  }

 private:
  Platform::OcrEngine& engine_;
  EngineObjects objects_;
};

// Releases an engine block when it goes out of scope.
class OcrBlockGuard {
 public:
  OcrBlockGuard(Platform::OcrEngine& engine, Platform::OcrHandle block) : engine_(engine), block_(block) {}
  // Runs when a later step throws as well, so the blocks of the zone loops go back on errors too.
  ~OcrBlockGuard() { engine_.ReleaseBlock(block_); }
  OcrBlockGuard(const OcrBlockGuard&) = delete;
  OcrBlockGuard& operator=(const OcrBlockGuard&) = delete;

 private:
  Platform::OcrEngine& engine_;
  Platform::OcrHandle block_;
};

// Both ranges include their ends. DoSteps gives such zones type 16 and value 2 before the
// recognition.
bool RewrittenZoneType(std::int32_t type) {
  return (type >= 3 && type <= 6) || (type >= 11 && type <= 15);
}

// The page picture: rows from the top of the page as shown, 3 bytes a pixel.
struct PagePicture {
  // Null as long as nothing was rendered; DoSteps then returns no tokens.
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint64_t rowBytes = 0;
};

// Renders the page's selection rectangles into one picture of P × Q pixels; empty when nothing
// of the page is selected.
PagePicture RenderSelection(Page& page, const std::vector<SelectionRect>& rects, double width, double height,
                            std::uint32_t rotation, std::uint16_t resolution, std::uint64_t p, std::uint64_t q) {
  PagePicture picture;
  for (const SelectionRect& rect : rects) {
    // Rectangles are measured from the top left of the page as shown, and are cut to the page
    // first.
    const double top = std::max(rect.top, 0.0), bottom = std::min(rect.bottom, height);
    const double left = std::max(rect.left, 0.0), right = std::min(rect.right, width);
    // A rectangle that lies outside the page leaves nothing to render.
    if (!(top < bottom) || !(left < right)) continue;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Turns the rectangle back to the page's unrotated axes with y upwards. At rotation 0 and
    // height 792, top 72 and bottom 144 become y0 = 648 and y1 = 720. A rotation outside the four
    // cases skips the rectangle.
    switch (rotation) {
      case 0: x0 = left, y0 = height - bottom, x1 = right, y1 = height - top; break;
      case 90: x0 = top, y0 = left, x1 = bottom, y1 = right; break;
      case 180: x0 = width - right, y0 = top, x1 = width - left, y1 = bottom; break;
      case 270: x0 = height - bottom, y0 = width - right, x1 = height - top, y1 = width - left; break;
      default: continue;
    }
    std::uint32_t w = 0, h = 0, stride = 0;
    std::unique_ptr<std::uint8_t[]> rendered =
        page.RenderArea(x0, y0, x1, y1, static_cast<std::uint16_t>(rotation), resolution, true, w, h, stride);
    if (!rendered) continue;
    // Points to pixels, rounded up: a left edge of 36 at resolution 300 starts at pixel 150.
    const auto xOff = static_cast<std::uint64_t>(std::max(0.0, std::ceil(left / 72.0 * resolution)));
    const auto yOff = static_cast<std::uint64_t>(std::max(0.0, std::ceil(top / 72.0 * resolution)));
    // A rendering of exactly the page picture's size without row padding becomes the picture
    // itself, which saves a second buffer and the copying.
    if (w == p && h == q && stride == 3 * p) {
      picture.bytes = std::move(rendered);
      picture.rowBytes = stride;
      continue;
    }
    // The first partial rendering creates a white picture, so what was not selected stays white.
    // The non-throwing allocation lets a shortage be reported as this module's own error.
    if (!picture.bytes) {
      const std::uint64_t size = 3 * p * q;
      if (pictureAllocated) pictureAllocated(size);
      picture.bytes.reset(new (std::nothrow) std::uint8_t[size]);
      if (!picture.bytes) throw Error(kDo, ERR_NOT_ENOUGH_MEMORY, __LINE__);
      std::memset(picture.bytes.get(), 255, size);
      picture.rowBytes = 3 * p;
    }
    if (xOff >= p || yOff >= q) continue;
    // The rendering is cut at the picture's edges: 200 pixels from offset 2400 in a picture 2550
    // wide leave 150, which is 450 bytes a row. The limit to `stride` keeps the copy inside the
    // source row.
    const std::uint64_t xEnd = std::min<std::uint64_t>(xOff + w, p), yEnd = std::min<std::uint64_t>(yOff + h, q);
    const std::uint64_t rowCopy = std::min<std::uint64_t>((xEnd - xOff) * 3, stride);
    const std::uint64_t rows = std::min<std::uint64_t>(yEnd - yOff, h);
    for (std::uint64_t i = 0; i < rows; ++i) {
      std::memcpy(picture.bytes.get() + (yOff + i) * picture.rowBytes + 3 * xOff, rendered.get() + i * stride,
                  rowCopy);
    }
  }
  return picture;
}

// The page's turn for an orientation code.
std::uint32_t OrientationTurn(std::int32_t code) {
  // Code 1 and unknown codes give 0, which DoSteps takes as no turn.
  switch (code) {
    case 2: return 90;
    case 3: return 180;
    case 4: return 270;
    default: return 0;
  }
}

// Returns the first token, or null when nothing is selected, nothing could be rendered or the
// layout finds no text; failures are thrown.
Token* DoSteps(Tokenizer& analyser) {
  Document* document = analyser.document;
  if (!document) throw Error(kDo, ERR_WRONG_PARAM, __LINE__);
  const std::shared_ptr<Page> page = document->GetPage(analyser.pageNumber);
  const Options& options = document->GetOptions();
  // Rotation, width and height are those before any turn by the engine's orientation; the extent
  // is read again for the tokens.
  const std::uint32_t rotation = page->GetPageRotation();
  const double width = page->GetWidth(true);
  const double height = page->GetHeight(true);
  const std::uint16_t resolution = static_cast<std::uint16_t>(options.GetOCRInputSPI());

  const auto found = document->GetSelection().find(analyser.pageNumber);
  if (found == document->GetSelection().end() || found->second.empty()) return nullptr;

  // The picture's size is checked before anything is rendered or allocated.
  const double wide = std::floor(width * 0.013888889 * resolution + 0.5);
  // 0.013888889 is 1/72: 612 by 792 points at 300 give 2550 by 3300 pixels.
  const double high = std::floor(height * 0.013888889 * resolution + 0.5);
  // Written negated so that a NaN size is refused too.
  if (!(wide >= 1 && high >= 1)) throw Error(kDo, ERR_OCR_IMAGE_PREPROCESSING, __LINE__, 0, "page without area");
  // Compared as doubles before the conversion below. With sides of at most 32000, neither p × q
  // nor 3 × p × q can overflow 64 bits.
  if (wide > double(kMaxSide) || high > double(kMaxSide)) {
    throw Error(kDo, ERR_OCR_IMAGE_PREPROCESSING, __LINE__, 0, "page picture side above 32000 pixels");
  }
  const auto p = static_cast<std::uint64_t>(wide), q = static_cast<std::uint64_t>(high);
  if (p * q > Limits::kMaxPixels) {
    throw Error(kDo, ERR_OCR_IMAGE_PREPROCESSING, __LINE__, 0, "page picture above Limits::kMaxPixels");
  }

  PagePicture picture = RenderSelection(*page, found->second, width, height, rotation, resolution, p, q);
  if (!picture.bytes) return nullptr;

  document->imagesToBkgrnd = false;
  Platform::OcrImageDescriptor descriptor;
  descriptor.width = static_cast<std::uint32_t>(p);
  descriptor.height = static_cast<std::uint32_t>(q);
  descriptor.xResolution = descriptor.yResolution = resolution;
  descriptor.rowBytes = static_cast<std::uint32_t>(picture.rowBytes);
  descriptor.bitsPerPixel = 24;

  OcrRegisterHook();
  OcrEngineState& state = EngineState();
  // Taken only after the rendering, so other threads can render while one recognises.
  std::lock_guard lock(state.mutex);
  // An engine given to SetEngine is already here; otherwise Tesseract is created.
  if (!state.engine) state.engine = Platform::CreateTesseractEngine();
  if (!state.started) {
    const std::int32_t started = state.engine->Start();
    if (started != Result::kOk) throw Error(kDo, ERR_OCR_GENERAL, __LINE__, started, "the OCR engine did not start");
    state.started = true;
    SetOcrEngineStarted();
  }
  Recognition run(*state.engine);
  Platform::OcrEngine& engine = run.engine();
  EngineObjects& objects = run.objects();

  // Loading.
  run.Check(engine.Configure(OcrOperation::kSetMode, 1), ERR_OCR_GENERAL, __LINE__);
  run.Check(engine.Configure(OcrOperation::kSetImageKind, 2), ERR_OCR_GENERAL, __LINE__);
  Platform::OcrHandle image = 0;
  std::int32_t loaded = engine.LoadImage(picture.bytes.get(), descriptor, image);
  // The engine's limits are raised to the longer side for both directions and the load is tried
  // once more. A second refusal reaches the check below as an error.
  if (loaded == Result::kTooLarge) {
    const auto side = static_cast<std::int32_t>(std::max(p, q));
    run.SetNamed("Kernel.Img.Max.Pix.X", side, ERR_OCR_GENERAL, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
    run.SetNamed("Kernel.Img.Max.Pix.Y", side, ERR_OCR_GENERAL, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
    loaded = engine.LoadImage(picture.bytes.get(), descriptor, image);
  }
  run.Check(loaded, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  // Recorded directly after the load, so that every later exit releases the image.
  objects.image = image;
  objects.hasImage = true;
  // Frees the pixels before the recognition, about 25 MB for 2550 by 3300. This relies on the
  // engine not reading them after LoadImage.
  picture.bytes.reset();

  // Orientation.
  const bool autoRotation = options.GetUseAutoRotation() &&
                            (!document->IsCustSpreadsheetModeEnabled() || page->IsPageRotationEnabled()) &&
                            !page->rotationDetermined;
  run.Check(engine.Configure(OcrOperation::kSetOrientationDetection, autoRotation ? 0 : 1),
            ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  if (autoRotation) {
    // This setting is optional: if it is missing or cannot be changed, the run goes on.
    Platform::OcrHandle setting = 0;
    if (engine.FindSetting("Kernel.Img.ForceTestRecognition", setting) == Result::kOk)
      engine.SetSetting(setting, 1);
  }
  run.Check(engine.PrepareImage(image), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  std::int32_t orientation = 1;
  run.Check(engine.GetOrientation(image, orientation), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  // The picture the letters lie in is turned upright: a quarter turn exchanges its sides.
  const bool quarterTurn = orientation == 2 || orientation == 4;
  // An upside-down picture is turned inside the engine and the code goes back to 1, so the page
  // keeps its rotation. The other codes turn the page instead.
  if (autoRotation && orientation == 3) {
    run.Check(engine.TurnImage(image, 3), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
    orientation = 1;
  }
  if (const std::uint32_t turn = OrientationTurn(orientation)) page->RotatePageClockwise(turn);

  // Recognition.
  run.Check(engine.Configure(OcrOperation::kSetRecognitionProfile, 2), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  run.SetNamed("Kernel.Decomp.FindRotatedText", 0, ERR_OCR_GENERAL, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  run.SetNamed("Kernel.OcrMgr.PreferAccurateEngine", 1, ERR_OCR_GENERAL, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  run.Check(engine.Configure(OcrOperation::kSetLayoutProfile, 0), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  // A page without text is a normal outcome: its background regions are emptied and null is
  // returned. A turn already made to the page stays.
  const std::int32_t layout = engine.AnalyseLayout(image);
  if (layout == Result::kNoText) {
    page->backgroundRegions.clear();
    objects.lastResult = layout;
    run.Release();
    return nullptr;
  }
  run.Check(layout, ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  run.Check(engine.AfterLayout(image), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  std::int32_t zoneCount = 0;
  run.Check(engine.GetZoneCount(image, zoneCount), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  // The zones are rewritten between layout and recognition, so that Recognise works with the new
  // types.
  for (std::int32_t i = 0; i < zoneCount; ++i) {
    Platform::OcrZone zone;
    run.Check(engine.ReadZone(image, 4, zone, i), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
    if (!RewrittenZoneType(zone.type)) continue;
    zone.value = 2;
    zone.type = 16;
    run.Check(engine.WriteZone(image, 4, zone, i), ERR_OCR_IMAGE_PREPROCESSING, __LINE__);
  }
  // Two results other than kOk still leave usable letters and are let through; the fetch below
  // likewise accepts a partial result.
  const std::int32_t recognised = engine.Recognise(image);
  if (recognised != Result::kSomeRejected && recognised != Result::kPartlyRecognised)
    run.Check(recognised, ERR_OCR_PAGE_RECOGNITION, __LINE__);
  Platform::OcrHandle letterBlock = 0;
  const Platform::OcrLetter* engineLetters = nullptr;
  std::int32_t letterCount = 0;
  const std::int32_t fetched = engine.GetLetters(image, letterBlock, engineLetters, letterCount);
  if (fetched != Result::kPartlyRecognised) run.Check(fetched, ERR_OCR_PAGE_RECOGNITION, __LINE__);
  objects.letters = letterBlock;
  objects.hasLetters = true;
  std::vector<Platform::OcrLetter> letters;
  // A copy, because the engine's array is constant and the row sorting swaps letters in place.
  if (engineLetters && letterCount > 0) letters.assign(engineLetters, engineLetters + letterCount);

  // Tokens.
  auto font = std::make_shared<Font>(std::string());
  Tokenizer ocr(document, 0);
  // The page as shown after the orientation turn: the extent the upright letters lie in.
  const std::uint32_t shownWidth = page->GetWidth(true);
  const std::uint32_t shownHeight = page->GetHeight(true);
  OccupancyGrid grid(static_cast<std::int32_t>(shownHeight), static_cast<std::int32_t>(shownWidth));
  // Pixels per point of the upright picture. 3300 pixels over 792 points give about 4.17; after a
  // quarter turn the upright height is p, and 2550 over 612 gives the same. A page height of 0
  // uses 1 to avoid the division.
  const float scale = shownHeight == 0 ? 1.0f
                                       : static_cast<float>(quarterTurn ? p : q) / static_cast<float>(shownHeight);
  const bool zoning = options.GetOCRZoning();
  if (zoning) page->backgroundRegions.clear();

  const double r = resolution;
  if (options.GetSortGlyphsInRowsAfterOCR()) {
    // 1.1 points in pixels, about 4.6 at resolution 300.
    const double rowTolerance = r * 1.1 * 0.013888889;
    // An insertion sort that moves a letter left past neighbours on its row and stops at the first
    // other one, so rows keep their order. Tops within a tolerance are not a transitive relation,
    // so this test could not serve std::sort as its ordering.
    for (std::size_t i = 1; i < letters.size(); ++i) {
      for (std::size_t j = i; j > 0; --j) {
        const Platform::OcrLetter& a = letters[j];
        const Platform::OcrLetter& b = letters[j - 1];
        if (!(a.left < b.left && std::fabs(double(a.top) - double(b.top)) < rowTolerance)) break;
        std::swap(letters[j], letters[j - 1]);
      }
    }
  }
  for (const Platform::OcrLetter& letter : letters) {
    // Spaces leave their cells unmarked, so they count as empty when gaps are sought.
    if (letter.code == u' ') continue;
    const auto x0 = static_cast<std::int32_t>(letter.left * 72.0 / r);
    const auto right = x0 + static_cast<std::int32_t>(letter.width * 72.0 / r + 1.5);
    const auto y0 = static_cast<std::int32_t>(letter.top * 72.0 / r);
    // The factor is 100 here, not 72, so the marked cells reach below the letter: at resolution
    // 300 a height of 50 pixels gives 16 rows instead of 12.
    const auto lastRow = y0 + static_cast<std::int32_t>(letter.height * 100.0 / r);
    grid.MarkCells(letter.code, lastRow, x0, y0, right);
  }

  if (zoning) {
    run.Check(engine.Configure(OcrOperation::kSetMode, 4), ERR_OCR_PAGE_RECOGNITION, __LINE__);
    run.Check(engine.Configure(OcrOperation::kSetZoneProfile, 3), ERR_OCR_PAGE_RECOGNITION, __LINE__);
    std::int32_t zones = 0;
    run.Check(engine.GetZoneCount(image, zones), ERR_OCR_PAGE_RECOGNITION, __LINE__);
    const int quality = options.GetImageQuality();
    for (std::int32_t i = 0; i < zones; ++i) {
      Platform::OcrZone zone;
      run.Check(engine.ReadZone(image, 2, zone, i), ERR_OCR_PAGE_RECOGNITION, __LINE__);
      // Only zones with value 2 are cut out as pictures.
      if (zone.value != 2) continue;
      Platform::OcrHandle rectBlock = 0;
      const Platform::OcrRectangle* rects = nullptr;
      std::int32_t rectCount = 0;
      // A zone whose rectangles cannot be had is passed over; a failed extraction below ends the
      // recognition.
      if (engine.GetZoneRectangles(image, rectBlock, rects, rectCount, i) != Result::kOk || !rects) continue;
      OcrBlockGuard rectGuard(engine, rectBlock);
      for (std::int32_t k = 0; k < rectCount; ++k) {
        const Platform::OcrRectangle& rect = rects[k];
        Platform::OcrImageDescriptor zonePicture;
        Platform::OcrHandle bitsBlock = 0;
        const std::uint8_t* bits = nullptr;
        run.Check(engine.ExtractPicture(image, rect, zonePicture, bitsBlock, bits), ERR_OCR_PAGE_RECOGNITION,
                  __LINE__);
        OcrBlockGuard bitsGuard(engine, bitsBlock);
        BackgroundRegion region;
        // The sample depth chooses the JPEG encoder: 8 bits for grey, 24 for RGB. Other depths are
        // an error.
        if (zonePicture.bitsPerPixel == 8) {
          GrayToJPEG(quality, bits, zonePicture.width, zonePicture.rowBytes, zonePicture.height, region.picture);
        } else if (zonePicture.bitsPerPixel == 24) {
          RGBToJPEG(quality, bits, zonePicture.width, zonePicture.rowBytes, zonePicture.height, region.picture);
        } else {
          throw Error(kDo, ERR_NOT_IMPLEMENTED, __LINE__, zonePicture.bitsPerPixel, "zone picture depth");
        }
        // Back from pixels to points, truncated: at a scale of 4.17 a left edge of 630 becomes
        // 151.
        region.left = static_cast<std::int32_t>(rect.left / scale);
        region.top = static_cast<std::int32_t>(rect.top / scale);
        region.right = static_cast<std::int32_t>(rect.right / scale);
        region.bottom = static_cast<std::int32_t>(rect.bottom / scale);
        region.order = -1;
        region.kind = 1;
        // Added at the front, so the regions end up in the reverse of the engine's order.
        page->backgroundRegions.push_front(std::move(region));
      }
    }
  }
  // Needs all letters marked, and must come before the IsGapOnLeft queries below.
  grid.MarkColumnGaps(15);

  const std::uint8_t noSpaceInsertion = options.GetForceSpacesForOCR() ? 0 : 1;
  for (const Platform::OcrLetter& letter : letters) {
    const auto x = static_cast<float>(72.0 * letter.left / r);
    // Token creation takes a glyph on its baseline: the letter's line's baseline under it.
    const auto y = static_cast<float>(72.0 * letter.baseline / r);
    const auto top = static_cast<float>(72.0 * letter.top / r);
    const auto w = static_cast<float>(72.0 * letter.width / r);
    // The letter's height in units of 96 to the inch: 50 pixels at resolution 300 give 16.
    const std::int32_t size = 96 * letter.height / resolution;
    // One font object serves all letters, so each flag is assigned anew, cleared as well as set. A
    // style of 10 has bits 1 and 3 set, which makes the letter italic and bold.
    font->isItalic = (letter.style >> 1) & 1;
    font->isBold = (letter.style >> 3) & 1;
    font->isUnderlined = (letter.style >> 9) & 1;
    font->isSerif = (letter.style >> 5) & 1;
    font->isFixedPitch = (letter.style >> 7) & 1;
    // Cleared for each letter, so none starts with what its predecessor left in these two fields.
    ocr.previousChar = 0;
    ocr.underlineAbsorbed = false;
    // The gap is looked up at the letter's top, as the grid was marked from there, while the token
    // is created at the baseline.
    const bool gap = grid.IsGapOnLeft(static_cast<std::int32_t>(x), static_cast<std::int32_t>(top));
    ocr.CreateTokens(letter.code, x, y, w, static_cast<float>(size), 0xff000000, font, 0, nullptr, 0xff000000, 0,
                     0, noSpaceInsertion, gap ? 1 : 0, 1, 0, nullptr, -1, 0, 0, 0);
  }
  // The token left current by the last letter has no successor in the loop and is classified here.
  if (ocr.currentToken) {
    DotLeader leader;
    ocr.currentToken->Classify(leader, document);
  }
  for (Token* t = ocr.firstToken; t; t = t->next) {
    if (!t->isBlank) t->isSelected = true;
  }
  Token* first = ocr.firstToken;
  // The chain passes to the caller, so the local tokenizer gives up its pointers into it before it
  // is destroyed.
  ocr.firstToken = nullptr;
  ocr.currentToken = nullptr;
  ocr.lastKeptToken = nullptr;
  run.Release();
  return first;
}

}  // namespace

// An empty name, as DoSteps passes, stands for Times New Roman. The system names come from the
// name mapping or, if that fails, from the best match; the fallback names come from the best match
// in either case.
Font::Font(const std::string& name_) {
  name = name_.empty() ? std::u16string(u"Times New Roman") : StrToWStr(name_);
  if (!FontEnum_MapFontName(name, false, systemFontName, systemFontName2, systemFontName3))
    FontEnum_GetBestMatch(this, false, systemFontName, systemFontName2, systemFontName3);
  FontEnum_GetBestMatch(this, true, fallbackFontName, fallbackFontName2, fallbackFontName3);
}

Font::~Font() = default;

// Takes no lock, so the caller must hold the engine's mutex. Letters go before the image they came
// from. Without an engine only the flags are cleared; with nothing held, lastResult is returned
// unchanged.
std::int32_t ReleaseEngineObjects(EngineObjects& objects) {
  OcrEngineState& state = EngineState();
  if (state.engine) {
    if (objects.hasLetters) objects.lastResult = state.engine->ReleaseBlock(objects.letters);
    if (objects.hasImage) {
      objects.lastResult = state.engine->ReleaseImage(objects.image);
      objects.lastResult = state.engine->DropImage(objects.image);
    }
  }
  objects.hasLetters = objects.hasImage = false;
  return objects.lastResult;
}

Token* Do(Tokenizer& analyser) {
  // By the time a handler runs, DoSteps has been unwound: engine objects are released and the lock
  // is free. An ErrorChain passes unchanged, and anything else becomes an Error with a code.
  try {
    return DoSteps(analyser);
  } catch (const Platform::ErrorChain&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw Error(kDo, ERR_NOT_ENOUGH_MEMORY, __LINE__);
  } catch (...) {
    throw Error(kDo, ERR_UNKNOWN, __LINE__);
  }
}

void SetEngine(std::shared_ptr<Platform::OcrEngine> engine) {
  OcrEngineState& state = EngineState();
  std::lock_guard lock(state.mutex);
  // Cleared first so that OcrShutDownEngine drops the former engine even if it was set here
  // before. A null engine leaves the flag false, and the next recognition creates Tesseract.
  state.replaced = false;
  OcrShutDownEngine(state);
  state.engine = std::move(engine);
  state.replaced = static_cast<bool>(state.engine);
}

}  // namespace Velmora::Tolk::OCR
