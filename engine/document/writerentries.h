#pragma once
// The writers a conversion request reaches, as one table of replaceable entry points. Each
// writer performs a whole conversion inside its entry (its constructor runs and the object is
// destroyed before the entry returns); the spreadsheet writer is made over the document and its
// driver then runs once or more on that one writer. A writer that is not part of the engine yet
// has an entry that fails with ERR_NOT_IMPLEMENTED naming it.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class Document;
class ProgressMonitor;

// Pages given to the spreadsheet driver, first and last; (0, 0) stands for all selected pages.
struct PageInterval {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  bool operator==(const PageInterval&) const = default;
};

// Section indexes the spreadsheet driver restricts itself to, with the one flag that goes with
// them; conversions pass an empty set.
struct SectionSet {
  std::set<std::uint32_t> sections;
  bool flag = false;

  bool operator==(const SectionSet&) const = default;
};

// Rows of a table preview, each the texts of its cells.
using PreviewTable = std::vector<std::vector<std::u16string>>;

// The seven numbers of a page-image conversion, passed to the image writer unchanged.
struct ImageNumbers {
  std::uint8_t greyscale = 0;
  std::uint8_t htmlIndex = 0;
  std::uint16_t resolution = 0;
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::uint8_t quality = 0;
  std::int32_t frameDelay = 0;

  bool operator==(const ImageNumbers&) const = default;
};

// The spreadsheet writer as the conversion requests use it.
class SpreadsheetWriter {
 public:
  virtual ~SpreadsheetWriter() = default;
  // The conversion driver: output kind 1 CSV (into `text` when the path is empty), 2 ODS,
  // 4 XLSX, 5 Excel through automation, 6 table preview (into `table`).
  virtual void Conversion_Excel_Auto21(ProgressMonitor* progress, const std::u16string& path,
                                       std::u16string& text, PreviewTable& table, std::int32_t outputKind,
                                       PageInterval interval, bool firstPass, SectionSet& sections) = 0;
};

struct WriterEntries {
  using DocumentWriter = std::function<void(Document& document, std::int32_t outputKind,
                                            const std::u16string& path, ProgressMonitor* progress)>;
  // The document writer (RTF, Word, DOCX, ODT, PPTX, PowerPoint, Publisher, DXF, DWG).
  DocumentWriter documentWriter;
  // The simple RTF writer (0 RTF file, 2 Word through automation).
  DocumentWriter frameWriter;
  // Plain text into the file at `path`, or into `text` when the path is empty.
  std::function<void(const std::u16string& path, std::u16string& text, Document& document,
                     ProgressMonitor* progress)>
      textWriter;
  // ODP presentation.
  std::function<void(const std::u16string& path, Document& document, ProgressMonitor* progress)>
      impressWriter;
  // HTML; `bytes` receives the page when the path is empty.
  std::function<void(const std::u16string& path, std::string& bytes, Document& document,
                     ProgressMonitor* progress)>
      htmlWriter;
  // Page images into `folder`, named after `fileName`; image kinds 0 to 6.
  std::function<void(const std::u16string& folder, Document& document, const std::u16string& fileName,
                     std::int32_t imageKind, const ImageNumbers& numbers, ProgressMonitor* progress)>
      imageWriter;
  // Makes the spreadsheet writer over the document.
  std::function<std::unique_ptr<SpreadsheetWriter>(Document& document)> spreadsheetWriter;
  // The default extensions of the Word, Excel and PowerPoint automation outputs, without the
  // dot, as the installed applications answer them.
  std::function<std::u16string()> wordExtension;
  std::function<std::u16string()> excelExtension;
  std::function<std::u16string()> powerPointExtension;
};

// The table in force. Changed only while no conversion runs (at start-up, or by a test).
const WriterEntries& GetWriterEntries();
// Installs `entries` and answers the table they replace.
WriterEntries SetWriterEntries(WriterEntries entries);
// The engine's own table.
WriterEntries DefaultWriterEntries();

// Forgets the default extensions the automation queries have kept, so that a test can start
// from an empty cache.
void ClearDefaultExtensionsForTesting();

}  // namespace Velmora::Tolk
