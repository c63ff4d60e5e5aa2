#pragma once
// poppler's pdffonts listing of a PDF file, the font tests' common oracle. Every test asks for
// it with the same command text, so that the oracle cache runs it once per file and build
// tree whichever test reads the file first.
#include <filesystem>
#include <string>

#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"

namespace Velmora::Testing {

inline std::string PdfFontsCommand(const std::filesystem::path& pdf) { return "pdffonts " + ShellQuote(pdf); }

// The listing of a corpus file, cached.
inline std::string PdfFontsListing(const CorpusFile& file) {
  return CachedOracle(file, PdfFontsCommand(file.Path()), {"pdffonts"});
}

// The listing of a committed fixture, cached by the file's contents.
inline std::string PdfFontsListing(const std::filesystem::path& pdf) {
  return CachedOracle(OracleCommand{PdfFontsCommand(pdf), {pdf}, {"pdffonts"}});
}

}  // namespace Velmora::Testing
