#pragma once
// What the text-field tests share: blank img2pdf pages, new text fields, fields drawn into
// RGB rasters at two pixels a point, and the crop of a widget out of a page raster.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/dal/text.h"
#include "tests/pdf/dal/formfieldkit.h"
#include "tests/pdf/render/rendertestkit.h"

namespace Velmora::Mosk::DAL::Testing {

// Exposes the generated contents of the text field.
class TextProbe : public Text {
 public:
  using FormField::MKColorOperator;
  using Text::GeneratedContent;
  using Text::MKContent;
  using Text::Text;
};

class TextFieldTest : public FormFieldBaseTest {
 protected:
  static bool HaveImg2Pdf() { return Velmora::Testing::HaveTool("img2pdf"); }

  // A blank page of `width` x `height` points made by img2pdf from a white image.
  std::filesystem::path BlankPage(const std::string& name, int width = 300, int height = 200) {
    const std::filesystem::path png = scratch_ / (name + ".png");
    const std::filesystem::path pdf = scratch_ / (name + ".pdf");
    EXPECT_TRUE(Velmora::Testing::ExitsWith(
        "/usr/bin/python3 -c " + Velmora::Testing::ShellQuote("from PIL import Image\nImage.new('L',(30,20),"
                                                              "255).save('" +
                                                              png.string() + "')")));
    const std::string size = std::to_string(width) + "ptx" + std::to_string(height) + "pt";
    EXPECT_TRUE(Velmora::Testing::ExitsWith("img2pdf --pagesize " + size + " --imgsize " + size + " " +
                                            Velmora::Testing::ShellQuote(png) + " -o " +
                                            Velmora::Testing::ShellQuote(pdf)));
    return pdf;
  }

  static std::unique_ptr<Document> OpenForFields(const std::filesystem::path& path, bool writeValues) {
    DocumentOptions options;
    options.WriteFieldValues = writeValues;
    return Open(path, true, {}, options);
  }

  static std::shared_ptr<TextProbe> NewText(const Document& document, const std::u16string& name, double x1,
                                            double y1, double x2, double y2) {
    return std::allocate_shared<TextProbe>(Memory::Allocator<TextProbe>(), WString(name.data(), name.size()),
                                           x1, y1, x2, y2, document.GetCore(),
                                           document.GetPages().at(0)->GetDictionary());
  }
  static std::shared_ptr<TextProbe> WrapText(const Document& document, const FieldPtr& field,
                                             FieldPtr widget = {}) {
    if (widget.IsNull()) widget = field;
    PagePtr page = widget->P;
    if (page.IsNull()) page = document.GetPages().at(0)->GetDictionary();
    return std::allocate_shared<TextProbe>(Memory::Allocator<TextProbe>(), document.GetCore(), page, field,
                                           widget);
  }

  // The field drawn over its widget box at `scale` pixels a point, on a raster filled with
  // `fill` first.
  static Velmora::Testing::Raster Draw(FormField& field, double scale = 2, std::uint8_t fill = 255,
                                       std::int32_t state = 0, std::int32_t rotation = 0) {
    double x1, y1, x2, y2;
    field.GetCoordinates(x1, y1, x2, y2);
    return DrawBox(field, static_cast<int>((x2 - x1) * scale + 0.5),
                   static_cast<int>((y2 - y1) * scale + 0.5), 0, x2 - x1, 0, y2 - y1, fill, state, rotation);
  }
  static Velmora::Testing::Raster DrawBox(FormField& field, int width, int height, double x1, double x2,
                                          double y1, double y2, std::uint8_t fill, std::int32_t state,
                                          std::int32_t rotation) {
    Velmora::Testing::Raster raster;
    raster.Width = width;
    raster.Height = height;
    raster.Channels = 3;
    raster.Pixels.assign(static_cast<std::size_t>(width) * height * 3, fill);
    Rendering::PixArray target(raster.Pixels.data(), width, height, 30, 3, {}, nullptr, nullptr, 0);
    field.Render(state, target, x1, x2, y1, y2, rotation, Rendering::RenderOptions());
    return raster;
  }

  // The widget box (x1, y1)-(x2, y2) of a page `pageHeight` points high, out of a raster of
  // that page drawn at `scale` pixels a point.
  static Velmora::Testing::Raster Crop(const Velmora::Testing::Raster& page, double pageHeight, double x1,
                                       double y1, double x2, double y2, double scale = 2) {
    Velmora::Testing::Raster out;
    out.Channels = page.Channels;
    const int left = static_cast<int>(x1 * scale);
    const int top = static_cast<int>((pageHeight - y2) * scale);
    out.Width = static_cast<int>((x2 - x1) * scale);
    out.Height = static_cast<int>((y2 - y1) * scale);
    for (int y = 0; y < out.Height; ++y)
      for (int x = 0; x < out.Width; ++x)
        for (int c = 0; c < out.Channels; ++c)
          out.Pixels.push_back(
              (left + x < page.Width && top + y < page.Height) ? page.Pixel(left + x, top + y)[c] : 255);
    return out;
  }
};

}  // namespace Velmora::Mosk::DAL::Testing
