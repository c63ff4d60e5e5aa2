// A letter page of form fields of one kind, for the benchmarks of the field items and models.
#pragma once

#include <string>

#include "benchmarks/common/benchpdf.h"

namespace Velmora::Benchmarks {

// The field dictionaries' kind entries by benchmark argument: text, list box, push button, radio.
inline const char* const kKindEntries[] = {
    "/FT /Tx /V (value)", "/FT /Ch /Opt [[(r) (Red)] [(g) (Green)] [(b) (Blue)]] /V (g)",
    "/FT /Btn /Ff 65536 /MK << /CA (Go) /AC (Go) /BG [0.8 0.8 0.8] >>",
    "/FT /Btn /Ff 32768 /V /On /AS /On /AP << /N << /On 5 0 R /Off 6 0 R >> >>"};

// A letter page of `count` fields of kind `kind`, 25 a row of 24 x 30 points.
inline std::string KindFieldsPdf(int kind, int count) {
  Velmora::Benchmarks::PdfWriter pdf;
  std::string refs;
  for (int i = 0; i < count; ++i) refs += std::to_string(7 + i) + " 0 R ";
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs + "] >>");
  pdf.Add("<< /Fields [" + refs +
          "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
          "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>");
  const std::string on = "0 g 4 4 14 20 re f", off = "0 G 1 w 1 1 20 26 re S";
  pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 22 28] /Length " + std::to_string(on.size()) +
          " >>\nstream\n" + on + "\nendstream");
  pdf.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 22 28] /Length " + std::to_string(off.size()) +
          " >>\nstream\n" + off + "\nendstream");
  for (int i = 0; i < count; ++i) {
    const int x = 6 + (i % 25) * 24, y = 760 - (i / 25) * 38;
    pdf.Add("<< /Type /Annot /Subtype /Widget /T (F" + std::to_string(i) + ") /P 3 0 R /F 4 " +
            kKindEntries[kind] + " /Rect [" + std::to_string(x) + " " + std::to_string(y - 30) + " " +
            std::to_string(x + 22) + " " + std::to_string(y - 2) + "] >>");
  }
  return pdf.Finish();
}

}  // namespace Velmora::Benchmarks
