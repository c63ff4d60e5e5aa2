#pragma once
// The OCR engine as the conversion engine calls it: named operations over Tesseract and
// Leptonica, each answering a result code. The operations carry the numbers of the engine's
// original call table (OcrOperation), so that a scripted engine standing behind the same
// interface in tests can name the step it fails.
//
// Pictures are handed over as rows from the top, 24 bits a pixel (RGB) or 8 (gray). All
// positions are pixels of the loaded picture, upright once its orientation was asked for.
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::Platform {

namespace OcrResult {
inline constexpr std::int32_t kOk = 0;
// The picture is larger than the engine's pixel limits ("Kernel.Img.Max.Pix.X" and "Y").
inline constexpr std::int32_t kTooLarge = static_cast<std::int32_t>(0x8004C70Eu);
// The page holds no text.
inline constexpr std::int32_t kNoText = 0x4C905;
// Recognition ended with part of the page unread; accepted as success.
inline constexpr std::int32_t kPartlyRecognised = 0x4C902;
// Some characters were rejected; accepted as success.
inline constexpr std::int32_t kSomeRejected = static_cast<std::int32_t>(0x8004C904u);
// This layer's own failures.
inline constexpr std::int32_t kNotStarted = static_cast<std::int32_t>(0x8004C001u);
inline constexpr std::int32_t kWrongHandle = static_cast<std::int32_t>(0x8004C002u);
inline constexpr std::int32_t kWrongArgument = static_cast<std::int32_t>(0x8004C003u);
inline constexpr std::int32_t kUnknownSetting = static_cast<std::int32_t>(0x8004C004u);
inline constexpr std::int32_t kEngineFailed = static_cast<std::int32_t>(0x8004C005u);
}  // namespace OcrResult

// The engine's call numbers, by which a scripted engine names a step.
enum class OcrOperation : std::int32_t {
  kShutDown = 14,
  kSetRecognitionProfile = 24,
  kSetLayoutProfile = 26,
  kAnalyseLayout = 30,
  kGetZoneCount = 50,
  kReadZone = 51,
  kGetZoneRectangles = 53,
  kWriteZone = 57,
  kGetLetters = 85,
  kReleaseImage = 91,
  kReleaseBlock = 92,
  kSetOrientationDetection = 113,
  kSetMode = 115,
  kSetZoneProfile = 117,
  kSetImageKind = 123,
  kPrepareImage = 125,
  kGetOrientation = 126,
  kAfterLayout = 131,
  kExtractPicture = 134,
  kRecognise = 186,
  kTurnImage = 245,
  kDropImage = 247,
  kLoadImage = 259,
  kFindSetting = 386,
  kSetSetting = 413,
};

using OcrHandle = std::uint32_t;

struct OcrImageDescriptor {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Samples per inch.
  std::uint32_t xResolution = 0;
  std::uint32_t yResolution = 0;
  std::uint32_t rowBytes = 0;
  // 24 (RGB) or 8 (gray).
  std::uint16_t bitsPerPixel = 0;
};

// One recognised character, in reading order: a space stands between the words of a line,
// spanning their gap; a character of two UTF-16 units gives two letters with one box.
struct OcrLetter {
  std::uint16_t left = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t top = 0;
  char16_t code = 0;
  // Bit 1 italic, 3 bold, 5 serif, 7 fixed pitch, 9 underlined.
  std::uint16_t style = 0;
  // The baseline of the letter's text line under the letter's centre, pixels from the top.
  float baseline = 0;
};

// A zone read in one of two views. Kind 4, the layout view: `value` the zone's class
// (1 text, 2 picture, 0 anything else) and `type` the block kind the layout found:
//   1 flowing text, 2 heading, 3 equation, 4 inline equation, 5 flowing picture,
//   6 heading picture, 7 vertical text, 8 caption, 9 table, 10 pull-out text,
//   11 pull-out picture, 17 horizontal rule, 18 vertical rule, 19 noise, 0 unknown;
// written back with value 2 and type 16, a zone is taken as a picture, its letters left out.
// Kind 2, the class view: `value` the class alone (2 a picture zone).
struct OcrZone {
  std::int32_t value = 0;
  std::int32_t type = 0;
};

struct OcrRectangle {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

class OcrEngine {
 public:
  virtual ~OcrEngine() = default;

  // Loads the recognition data; every other operation answers kNotStarted until it succeeded.
  virtual std::int32_t Start() = 0;
  // Lets go of the images, blocks and data; Start may follow again.
  virtual std::int32_t ShutDown() = 0;

  // Settings by name: "Kernel.Img.Max.Pix.X" and "Kernel.Img.Max.Pix.Y" (the largest picture
  // side accepted), "Kernel.Img.ForceTestRecognition", "Kernel.Decomp.FindRotatedText",
  // "Kernel.OcrMgr.PreferAccurateEngine".
  virtual std::int32_t FindSetting(const std::string& name, OcrHandle& setting) = 0;
  virtual std::int32_t SetSetting(OcrHandle setting, std::int32_t value) = 0;
  // The profile steps of a recognition: the mode (1 text, 4 picture zones), the kind of
  // picture, orientation detection (0 wanted), the recognition, layout and zone profiles.
  virtual std::int32_t Configure(OcrOperation step, std::int32_t value) = 0;

  // Copies the picture; the caller keeps its bytes.
  virtual std::int32_t LoadImage(const std::uint8_t* bytes, const OcrImageDescriptor& descriptor,
                                 OcrHandle& image) = 0;
  virtual std::int32_t PrepareImage(OcrHandle image) = 0;
  // Code 1 upright; 2, 3 and 4: the page is upright once turned clockwise by 90, 180 and 270
  // degrees. From here on the engine reads the picture turned upright.
  virtual std::int32_t GetOrientation(OcrHandle image, std::int32_t& code) = 0;
  // The picture is to be read turned by `code` (3: 180 degrees) while the page keeps its
  // rotation.
  virtual std::int32_t TurnImage(OcrHandle image, std::int32_t code) = 0;
  // Finds the zones; kNoText when no text zone is found.
  virtual std::int32_t AnalyseLayout(OcrHandle image) = 0;
  virtual std::int32_t AfterLayout(OcrHandle image) = 0;
  virtual std::int32_t GetZoneCount(OcrHandle image, std::int32_t& count) = 0;
  virtual std::int32_t ReadZone(OcrHandle image, std::int32_t kind, OcrZone& zone, std::int32_t index) = 0;
  virtual std::int32_t WriteZone(OcrHandle image, std::int32_t kind, const OcrZone& zone, std::int32_t index) = 0;
  // Reads the text of the zones that are not pictures.
  virtual std::int32_t Recognise(OcrHandle image) = 0;
  // The letters stay valid until their block is released.
  virtual std::int32_t GetLetters(OcrHandle image, OcrHandle& block, const OcrLetter*& letters,
                                  std::int32_t& count) = 0;
  virtual std::int32_t GetZoneRectangles(OcrHandle image, OcrHandle& block, const OcrRectangle*& rectangles,
                                         std::int32_t& count, std::int32_t zone) = 0;
  // A copy of the rectangle of the loaded picture, 24 bits a pixel (8 for a gray picture).
  virtual std::int32_t ExtractPicture(OcrHandle image, const OcrRectangle& rectangle,
                                      OcrImageDescriptor& descriptor, OcrHandle& block,
                                      const std::uint8_t*& bits) = 0;
  virtual std::int32_t ReleaseBlock(OcrHandle block) = 0;
  // Both release the image, in this order.
  virtual std::int32_t ReleaseImage(OcrHandle image) = 0;
  virtual std::int32_t DropImage(OcrHandle image) = 0;
};

// The engine over Tesseract with the English data Debian installs; not started.
std::unique_ptr<OcrEngine> CreateTesseractEngine();

// The default of both pixel-limit settings.
inline constexpr std::int32_t kOcrDefaultMaxPixels = 16384;

}  // namespace Velmora::Platform
