#pragma once
// OCR page input: the selected areas of a page without usable text are rendered into one
// picture, the OCR engine (platform/ocrengine.h) reads it, and its letters become a token list
// through a layout analyser of their own. With the option OCRZoning the engine's picture zones
// become JPEG pictures among the page's background regions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/input/font.h"
#include "platform/ocrengine.h"

namespace Velmora::Tolk {

class Token;
class Tokenizer;

namespace OCR {

// The font every recognised character of a page carries: "Times New Roman" unless named, its
// style flags set from each character before it is handed on.
class Font : public Velmora::Tolk::Font {
 public:
  explicit Font(const std::string& name);
  ~Font() override;
};

// What the engine holds for one recognition, released on every way out.
struct EngineObjects {
  bool hasImage = false;
  Platform::OcrHandle image = 0;
  bool hasLetters = false;
  Platform::OcrHandle letters = 0;
  std::int32_t lastResult = 0;
};

// Releases the letters, then the image; answers the last result code.
std::int32_t ReleaseEngineObjects(EngineObjects& objects);

// Recognises the selected areas of the analyser's page and answers the head of a new token list
// the caller owns: null when nothing is selected on the page or the engine finds no text.
// Engine failures are ERR_OCR_GENERAL, ERR_OCR_IMAGE_PREPROCESSING (a page picture of a side
// above 32000 or more than Limits::kMaxPixels pixels too, before anything is rendered) or
// ERR_OCR_PAGE_RECOGNITION with the engine's result as the secondary code.
Token* Do(Tokenizer& analyser);

// Puts `engine` in place of Tesseract (tests); null brings Tesseract back. An engine that was
// started is shut down first.
void SetEngine(std::shared_ptr<Platform::OcrEngine> engine);

// Told the size in bytes of every page picture Do allocates (tests).
extern std::function<void(std::uint64_t bytes)> pictureAllocated;

}  // namespace OCR
}  // namespace Velmora::Tolk
