/*
 * Fills the table through which conversion requests reach the writers, and holds the single copy
 * in use. DefaultWriterEntries wraps the writers in lambdas that adapt the order of an entry's
 * parameters to that of the writer's constructor. The table is built from it at first use;
 * GetWriterEntries reads that one object and SetWriterEntries swaps its contents, so later lookups
 * see the replacement.
 */
#include "engine/document/writerentries.h"

#include <utility>

#include "engine/base/error.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/pdf2html.h"
#include "engine/writers/pdf2image.h"
#include "engine/writers/pdf2ooimpress.h"
#include "engine/writers/pdf2rtfsimple.h"
#include "engine/writers/pdf2text.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

namespace Velmora::Tolk {

namespace {

// Built on the first call, so other static initialisers can already use the table.
WriterEntries& Table() {
  static WriterEntries table = DefaultWriterEntries();
  return table;
}

}  // namespace

WriterEntries DefaultWriterEntries() {
  WriterEntries entries;
  entries.documentWriter = [](Document& document, std::int32_t outputKind, const std::u16string& path,
                              ProgressMonitor* progress) { PDF2Document writer(&document, outputKind, path, progress); };
  entries.frameWriter = [](Document& document, std::int32_t mode, const std::u16string& path,
                            ProgressMonitor* progress) {
    PDF2RTFOrMSWordAutoSimple writer(&document, mode, path, progress);
  };
  entries.textWriter = [](const std::u16string& path, std::u16string& text, Document& document,
                          ProgressMonitor* progress) { PDF2Text writer(path, text, &document, progress); };
  entries.impressWriter = [](const std::u16string& path, Document& document, ProgressMonitor* progress) {
    PDF2OOoImpress writer(path, &document, progress);
  };
  entries.htmlWriter = [](const std::u16string& path, std::string& text, Document& document,
                          ProgressMonitor* progress) { PDF2HTML writer(path, text, &document, progress); };
  entries.imageWriter = [](const std::u16string& folder, Document& document, const std::u16string& fileName,
                           std::int32_t imageKind, const ImageNumbers& numbers, ProgressMonitor* progress) {
    // These numbers convert to one another silently, so a swapped pair would still compile: height
    // goes before width, and both come after the resolution.
    PDF2Image writer(&document, folder, fileName, imageKind, numbers.greyscale, numbers.htmlIndex,
                     numbers.resolution, numbers.height, numbers.width, numbers.quality, numbers.frameDelay,
                     progress);
  };
  // Unlike the writers above, this one outlives the call and is handed the bare address of the
  // document, which must stay alive while the driver runs.
  entries.spreadsheetWriter = [](Document& document) -> std::unique_ptr<SpreadsheetWriter> {
    return std::make_unique<PDF2Spreadsheet>(&document);
  };
  // The extensions the office outputs save with; without any office application the current
  // formats', so the save dialogs keep working.
  entries.wordExtension = [] { return PDF2Document::GetMSWordAutoDefDocExtension(); };
  entries.excelExtension = [] { return PDF2Spreadsheet::GetMSExcelAutoDefDocExtension(); };
  entries.powerPointExtension = [] { return PDF2Document::GetMSPowerPointAutoDefDocExtension(); };
  return entries;
}

const WriterEntries& GetWriterEntries() { return Table(); }

// Passing the answered table back in restores the earlier entries. References from
// GetWriterEntries stay valid but show the new ones.
WriterEntries SetWriterEntries(WriterEntries entries) { return std::exchange(Table(), std::move(entries)); }

}  // namespace Velmora::Tolk
