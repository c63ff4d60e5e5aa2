#pragma once
// One conversion request: what the user asked to convert into, where the output goes and the
// error the document's conversion operation leaves when it fails. A request is made with `new`
// by whoever starts the conversion, travels to the document's conversion worker and comes back
// in the worker's result signal; its receiver deletes it. The subclasses add the few settings
// their target needs and nothing else (no further virtual operations).
#include <QMetaType>
#include <QString>

#include "Kax/error.h"

namespace Velmora::Kax {

struct ConversionOptions {
  // The target format codes. They are fixed numbers: the dispatcher, the name and extension
  // lookups, the batch worker and the stored drawing-format setting all index by them.
  enum TargetFormat : int {
    AutoCADDWG = 0,
    AutoCADDXF = 1,
    Calc = 2,
    CSV = 3,
    ExcelAuto = 4,
    Excel2007 = 5,
    CustomExcelAuto = 6,
    CustomExcel2007 = 7,
    Html = 8,
    BMP = 9,
    JPEG = 10,
    GIF = 11,
    TIFF = 12,
    PNG = 13,
    Impress = 14,
    PowerPointAuto = 15,
    PowerPoint2007 = 16,
    Publisher = 17,
    Text = 18,
    TextToClipboard = 19,
    WordAuto = 20,
    Word2007 = 21,
    WordRTF = 22,
    Writer = 23,
  };

  explicit ConversionOptions(TargetFormat format) : targetFormat(format) {}
  virtual ~ConversionOptions() = default;

  ConversionOptions(const ConversionOptions&) = delete;
  ConversionOptions& operator=(const ConversionOptions&) = delete;

  // Whether the conversion failed: the error holds an entry and the first entry's code is not 0.
  bool HasFailed() const { return !error.IsEmpty() && error.GetCode(0) != 0; }

  // The output file. For the clipboard text conversion the document's operation writes the
  // converted text here instead.
  QString outputPath;
  Error error;
  const TargetFormat targetFormat;
};

// The drawing outputs (DWG and DXF).
struct AutoCADConversionOptions : ConversionOptions {
  enum ColorPalette : int { StandardPalette = 0, RgbColors = 1 };
  enum Units : int { Millimetres = 0, Inches = 1 };
  enum PolylineWidth : int { SourceWidth = 0, ZeroWidth = 1 };

  AutoCADConversionOptions(TargetFormat format, int palette, int units, int polylineWidth, double x, double y,
                           bool merge, double scale)
      : ConversionOptions(format),
        colorPalette(palette),
        units(units),
        polylineWidth(polylineWidth),
        insertionX(x),
        insertionY(y),
        mergeSegments(merge),
        scale(scale) {}

  int colorPalette;
  int units;
  int polylineWidth;
  // The drawing's insertion point.
  double insertionX;
  double insertionY;
  // Whether connected line segments are merged into polylines.
  bool mergeSegments;
  double scale;
};

struct AutoCADDWGConversionOptions : AutoCADConversionOptions {
  AutoCADDWGConversionOptions(int palette, int units, int polylineWidth, double x, double y, bool merge,
                              double scale)
      : AutoCADConversionOptions(AutoCADDWG, palette, units, polylineWidth, x, y, merge, scale) {}
};

struct AutoCADDXFConversionOptions : AutoCADConversionOptions {
  AutoCADDXFConversionOptions(int palette, int units, int polylineWidth, double x, double y, bool merge,
                              double scale)
      : AutoCADConversionOptions(AutoCADDXF, palette, units, polylineWidth, x, y, merge, scale) {}
};

// The page-image outputs. Either the resolution or the size in pixels is given; the others
// stay 0.
struct ImagesConversionOptions : ConversionOptions {
  explicit ImagesConversionOptions(TargetFormat format) : ConversionOptions(format) {}

  bool blackAndWhite = false;
  bool createGallery = false;
  quint16 resolution = 0;  // dots per inch
  int height = 0;          // pixels
  int width = 0;           // pixels
};

struct BMPConversionOptions : ImagesConversionOptions {
  BMPConversionOptions() : ImagesConversionOptions(BMP) {}
};

struct PNGConversionOptions : ImagesConversionOptions {
  PNGConversionOptions() : ImagesConversionOptions(PNG) {}
};

struct JPEGConversionOptions : ImagesConversionOptions {
  JPEGConversionOptions() : ImagesConversionOptions(JPEG) {}

  quint8 quality = 0;  // 1 to 100 once chosen
};

struct GIFConversionOptions : ImagesConversionOptions {
  GIFConversionOptions() : ImagesConversionOptions(GIF) {}

  bool multipage = false;
  int animationDelay = 0;  // hundredths of a second per page
};

struct TIFFConversionOptions : ImagesConversionOptions {
  TIFFConversionOptions() : ImagesConversionOptions(TIFF) {}

  bool multipage = false;
};

// The Word outputs. The layout mode's meaning depends on the target: for Word through
// automation and RTF 0 simple, 1 standard, 2 frames; for DOCX 0 standard, 1 frames.
struct WordConversionOptions : ConversionOptions {
  WordConversionOptions(TargetFormat format, int mode) : ConversionOptions(format), layoutMode(mode) {}

  int layoutMode;
};

struct WordAutoConversionOptions : WordConversionOptions {
  WordAutoConversionOptions() : WordConversionOptions(WordAuto, 1) {}
};

struct Word2007ConversionOptions : WordConversionOptions {
  Word2007ConversionOptions() : WordConversionOptions(Word2007, 0) {}
};

struct WordRTFConversionOptions : WordConversionOptions {
  WordRTFConversionOptions() : WordConversionOptions(WordRTF, 1) {}
};

struct PublisherConversionOptions : ConversionOptions {
  PublisherConversionOptions() : ConversionOptions(Publisher) {}

  // 0 standard, 1 one frame per paragraph, 2 one frame per token.
  int frameMode = 0;
};

// The targets that need nothing beyond the code.
template <ConversionOptions::TargetFormat Code>
struct PlainConversionOptions : ConversionOptions {
  PlainConversionOptions() : ConversionOptions(Code) {}
};

struct CalcConversionOptions : PlainConversionOptions<ConversionOptions::Calc> {};
struct ExcelAutoConversionOptions : PlainConversionOptions<ConversionOptions::ExcelAuto> {};
struct Excel2007ConversionOptions : PlainConversionOptions<ConversionOptions::Excel2007> {};
struct CustomExcelAutoConversionOptions : PlainConversionOptions<ConversionOptions::CustomExcelAuto> {};
struct CustomExcel2007ConversionOptions : PlainConversionOptions<ConversionOptions::CustomExcel2007> {};
struct HtmlConversionOptions : PlainConversionOptions<ConversionOptions::Html> {};
struct ImpressConversionOptions : PlainConversionOptions<ConversionOptions::Impress> {};
struct PowerPointAutoConversionOptions : PlainConversionOptions<ConversionOptions::PowerPointAuto> {};
struct PowerPoint2007ConversionOptions : PlainConversionOptions<ConversionOptions::PowerPoint2007> {};
struct TextConversionOptions : PlainConversionOptions<ConversionOptions::Text> {};
struct TextToClipboardConversionOptions : PlainConversionOptions<ConversionOptions::TextToClipboard> {};
struct WriterConversionOptions : PlainConversionOptions<ConversionOptions::Writer> {};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::ConversionOptions*)
