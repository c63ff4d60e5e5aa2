// The conversion requests of a conversion document: the checks of the document's state, the
// writer and output kind each request reaches, the options a request overrides for its length,
// and the default extensions of the automation outputs.
#include <mutex>
#include <string>

#include "engine/base/error.h"
#include "engine/document/document.h"

namespace Velmora::Tolk {

namespace {

// Overrides options of the document's copy for the length of one request and puts their
// earlier values back when the request ends, whether the writer succeeded or not. Only the
// options it set go back: what else changed meanwhile stays.
class OptionOverride {
 public:
  enum Set { kRotatedCharsToBackground, kDrawing };

  // The copy in saved_ is taken in the initialiser list, before the body changes the first option.
  // Both sets touch the rotated-characters option, but in opposite directions: the drawing set
  // turns it off, the other turns it on. An option added here needs its counterpart in the
  // destructor, or the request's value would stay in the document.
  OptionOverride(Options& options, Set set) : options_(options), saved_(options), set_(set) {
    if (set == kDrawing) {
      options.SetSmartVectGr(false);
      options.SetLinesToRTF(true);
      options.SetImagesToBkgrnd(false);
      options.SetRotatedCharsToBkgrnd(false);
      options.SetOCRMode(3);
      options.SetProcessHyperLinks(false);
      options.SetShadingTilingOn(false);
    } else {
      options.SetRotatedCharsToBkgrnd(true);
    }
  }
  ~OptionOverride() {
    // Earlier values passed the setters' checks once: putting them back cannot fail.
    options_.SetRotatedCharsToBkgrnd(saved_.GetRotatedCharsToBkgrnd());
    // The other set changed only the rotated-characters option. Writing the rest back for it as
    // well would undo changes made to them while the request ran.
    if (set_ == kDrawing) {
      options_.SetSmartVectGr(saved_.GetSmartVectGr());
      options_.SetLinesToRTF(saved_.GetLinesToRTF());
      options_.SetImagesToBkgrnd(saved_.GetImagesToBkgrnd());
      options_.SetOCRMode(saved_.GetOCRMode());
      options_.SetProcessHyperLinks(saved_.GetProcessHyperLinks());
      options_.SetShadingTilingOn(saved_.GetShadingTilingOn());
    }
  }
  OptionOverride(const OptionOverride&) = delete;
  OptionOverride& operator=(const OptionOverride&) = delete;

 private:
  // Refers to the document's own options, not to a copy, so the writer sees the overrides through
  // the document. The document must outlive this object.
  Options& options_;
  const Options saved_;
  const Set set_;
};

// Initialises COM on the calling thread for the Excel automation requests: Linux has none, and
// the spreadsheet writer reports the missing Excel itself.
void InitializeAutomation() {}

// The default extensions kept for the process, under one lock.
struct ExtensionCache {
  std::mutex mutex;
  std::u16string word;
  std::u16string excel;
  std::u16string publisher;
  std::u16string powerPoint;
};

// Built on the first call; the language makes that initialisation safe when several threads arrive
// together.
ExtensionCache& Extensions() {
  static ExtensionCache cache;
  return cache;
}

// The kept extension, asked for first when none is kept. A failure keeps nothing.
template <class Ask>
std::u16string KeptExtension(std::u16string& kept, Ask&& ask) {
  std::lock_guard<std::mutex> lock(Extensions().mutex);
  if (kept.empty()) kept = ask();
  // The returned copy is made before the lock is released, so callers never hold a reference into
  // the cache.
  return kept;
}

}  // namespace

// Empties the fields under the same lock as the queries, which makes the next query of each
// extension ask again.
void ClearDefaultExtensionsForTesting() {
  ExtensionCache& cache = Extensions();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.word.clear();
  cache.excel.clear();
  cache.publisher.clear();
  cache.powerPoint.clear();
}

// The mode is checked before the selection: a preview requested outside the mode with nothing
// selected reports the unsupported operation, not the missing selection. `function` and `line`
// come from the caller, so the error names the request that was refused and not this helper.
void Document::CheckRequest(const char* function, int line, ModeRule mode,
                            SelectionRule selectionRule) const {
  if ((mode == ModeRule::kRefused && customSpreadsheetMode) ||
      (mode == ModeRule::kRequiredOn && !customSpreadsheetMode)) {
    throw Error(function, ERR_OBJ_NOT_SUPPORTED_OPERATION, line);
  }
  // With kRequiredOutsideMode an empty selection is accepted while custom spreadsheet mode is on;
  // kRequired insists on one in either state.
  const bool checked = selectionRule == SelectionRule::kRequired ||
                       (selectionRule == SelectionRule::kRequiredOutsideMode && !customSpreadsheetMode);
  if (checked && selection.empty()) throw Error(function, ERR_NO_SELECTION, line);
}

void Document::RunSpreadsheetDriver(ProgressMonitor* progress, const std::u16string& path,
                                    std::u16string& text, PreviewTable& table, std::int32_t outputKind,
                                    PageInterval interval, bool firstPass, SectionSet sections) {
  // Marks left by a failed driver would let the next conversion take tokens outside its
  // selection: they go however the driver ends.
  struct Unmark {
    Document& document;
    ~Unmark() { document.UnmarkAllTokens(); }
  } unmark{*this};
  // The writer is a temporary that is destroyed at the end of this statement, so it is gone before
  // `unmark` clears the marks.
  MakeSpreadsheetWriter()->Conversion_Excel_Auto21(progress, path, text, table, outputKind, interval,
                                                   firstPass, sections);
}

// Turns a factory that returns nothing into ERR_INCONSISTENCY, so callers can use the result
// without a check of their own.
std::unique_ptr<SpreadsheetWriter> Document::MakeSpreadsheetWriter() {
  std::unique_ptr<SpreadsheetWriter> writer = GetWriterEntries().spreadsheetWriter(*this);
  if (!writer) {
    throw Error("Velmora::Tolk::PDF2Spreadsheet::PDF2Spreadsheet", ERR_INCONSISTENCY, __LINE__, 0,
                "no spreadsheet writer was made");
  }
  return writer;
}

// Expects a non-empty selection and the mode off, which ConvertToMSExcelAuto has established
// before it calls. There are two separate try blocks because the cleanup differs: until the
// structures exist only the saved selection has to be dropped, afterwards the mode has to be left
// as well.
void Document::ConvertToMSExcelAutoTables(const std::u16string& path, ProgressMonitor* progress) {
  // The user's selection is what the request converts; leaving the mode puts it back.
  savedSelection = selection;
  try {
    // Grouping 2 joins the selected pages into one range: with pages 3, 4 and 5 selected, the
    // range is 3 to 5.
    CreateCSStructs(2);
  } catch (...) {
    savedSelection.clear();
    throw;
  }
  try {
    // The selection is a map ordered by page number, so its first entry is the lowest selected
    // page, which is also the first of the range. The pages of a range share one record, so the
    // footer setting changed below through this page counts for the whole range.
    const std::shared_ptr<Page> page = GetPage(selection.begin()->first);
    page->DetectRotation(progress);
    page->SetPageRotationEnabled(false);
    page->csData->props.UseFooter = false;
    std::u16string text;
    PreviewTable table;
    SectionSet sections;
    const std::unique_ptr<SpreadsheetWriter> writer = MakeSpreadsheetWriter();
    // Both runs use the same writer and the same `sections`. The first run has firstPass set and
    // gets no path; the second gets the real path. Making a new writer or a new section set
    // between them would break the link between finding the structure and writing it.
    writer->Conversion_Excel_Auto21(progress, std::u16string(), text, table, 5, {}, true, sections);
    writer->Conversion_Excel_Auto21(progress, path, text, table, 5, {}, false, sections);
  } catch (...) {
    // Marks left by a failed run would let the next conversion take tokens outside its
    // selection.
    UnmarkAllTokens();
    DisableCustSpreadsheetMode();
    throw;
  }
  UnmarkAllTokens();
  DisableCustSpreadsheetMode();
}

// The text writer takes a path and a text buffer together. This overload passes the path and drops
// the buffer; the next one hands over the caller's buffer.
void Document::ConvertToText(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToText", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  std::u16string scratch;
  GetWriterEntries().textWriter(path, scratch, *this, progress);
}

void Document::ConvertToText(std::u16string& text, ProgressMonitor* progress, std::int32_t) {
  CheckRequest("Velmora::Tolk::Document::ConvertToText", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  GetWriterEntries().textWriter(std::u16string(), text, *this, progress);
}

void Document::ConvertToRTF(const std::u16string& path, ProgressMonitor* progress, std::int32_t layoutKind) {
  CheckRequest("Velmora::Tolk::Document::ConvertToRTF", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  // Layout 0 goes to the frame writer, everything else to the document writer, where only 2
  // selects output kind 1. An unknown value such as 7 is not refused: it ends as output kind 0,
  // like layout 1.
  if (layoutKind == 0) {
    GetWriterEntries().frameWriter(*this, 0, path, progress);
  } else {
    GetWriterEntries().documentWriter(*this, layoutKind == 2 ? 1 : 0, path, progress);
  }
}

void Document::ConvertToMSWordAuto(const std::u16string& path, ProgressMonitor* progress,
                                   std::int32_t layoutKind) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSWordAuto", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  // Routed as for RTF with other output kinds: 2 at the frame writer, and at the document writer 5
  // for layout 2 or 4 for the rest.
  if (layoutKind == 0) {
    GetWriterEntries().frameWriter(*this, 2, path, progress);
  } else {
    GetWriterEntries().documentWriter(*this, layoutKind == 2 ? 5 : 4, path, progress);
  }
}

void Document::ConvertToMSWord2007(const std::u16string& path, ProgressMonitor* progress,
                                   std::int32_t layoutKind) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSWord2007", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  // The frame writer is not used here. Only layout 1 gives kind 7; 0, 2 and unknown values all
  // give 6.
  GetWriterEntries().documentWriter(*this, layoutKind == 1 ? 7 : 6, path, progress);
}

void Document::ConvertToOOoWriter(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToOOoWriter", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  // Declared after the check, so a refused request leaves the options untouched, and in the
  // function's scope, so the override lasts until the writer has returned or thrown.
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  GetWriterEntries().documentWriter(*this, 19, path, progress);
}

void Document::ConvertToCSV(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToCSV", __LINE__, ModeRule::kAllowed,
               SelectionRule::kRequiredOutsideMode);
  std::u16string text;
  PreviewTable table;
  // The driver fills text and table arguments for every output kind; a request that writes to a
  // path passes local ones and discards them.
  RunSpreadsheetDriver(progress, path, text, table, 1, {});
}

void Document::ConvertToCSVPreview(std::u16string& text, ProgressMonitor* progress, PageInterval interval) {
  CheckRequest("Velmora::Tolk::Document::ConvertToCSVPreview", __LINE__, ModeRule::kRequiredOn,
               SelectionRule::kNotChecked);
  PreviewTable table;
  // Uses the same output kind 1 as ConvertToCSV, but with the caller's text and page interval in
  // place of a path.
  RunSpreadsheetDriver(progress, std::u16string(), text, table, 1, interval);
}

void Document::ConvertToTablePreview(PreviewTable& table, ProgressMonitor* progress, PageInterval interval) {
  CheckRequest("Velmora::Tolk::Document::ConvertToTablePreview", __LINE__, ModeRule::kRequiredOn,
               SelectionRule::kNotChecked);
  std::u16string text;
  // The mirror image of the CSV preview: here the table belongs to the caller and the text is
  // discarded.
  RunSpreadsheetDriver(progress, std::u16string(), text, table, 6, interval);
}

void Document::ConvertToMSExcelAuto(const std::u16string& path, ProgressMonitor* progress,
                                    std::int32_t kind) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::ConvertToMSExcelAuto";
  CheckRequest(kFunction, __LINE__, ModeRule::kAllowed, SelectionRule::kRequiredOutsideMode);
  // In custom spreadsheet mode `kind` is not looked at: the structure is already there, so even
  // kind 1 or 9 takes the plain route. Outside the mode 0 comes here, 1 goes to the automatic
  // tables, and 9 reaches the error at the end.
  if (kind == 0 || customSpreadsheetMode) {
    InitializeAutomation();
    std::u16string text;
    PreviewTable table;
    RunSpreadsheetDriver(progress, path, text, table, 5, {});
    return;
  }
  if (kind == 1) {
    InitializeAutomation();
    ConvertToMSExcelAutoTables(path, progress);
    return;
  }
  throw Error(kFunction, ERR_WRONG_PARAM, __LINE__, kind);
}

void Document::ConvertToMSExcel2007(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSExcel2007", __LINE__, ModeRule::kAllowed,
               SelectionRule::kRequiredOutsideMode);
  std::u16string text;
  PreviewTable table;
  RunSpreadsheetDriver(progress, path, text, table, 4, {});
}

void Document::ConvertToOOoCalc(const std::u16string& path, ProgressMonitor* progress) {
  // Unlike the CSV and Excel requests, this one needs a selection in custom spreadsheet mode too.
  CheckRequest("Velmora::Tolk::Document::ConvertToOOoCalc", __LINE__, ModeRule::kAllowed,
               SelectionRule::kRequired);
  std::u16string text;
  PreviewTable table;
  RunSpreadsheetDriver(progress, path, text, table, 2, {});
}

void Document::ConvertToACAD(const std::u16string& path, bool dwg, bool rgb, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToACAD", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kDrawing);
  // The two flags form the output kind: 8 with neither, 9 for rgb, 10 for dwg, 11 for both. The
  // four kinds must stay consecutive in this order.
  GetWriterEntries().documentWriter(*this, 8 + 2 * (dwg ? 1 : 0) + (rgb ? 1 : 0), path, progress);
}

void Document::ConvertToMSPublisherAuto(const std::u16string& path, ProgressMonitor* progress,
                                        std::int32_t layoutKind) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSPublisherAuto", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  // The kinds run against the layout numbers: 0 gives 14, 1 gives 13, and 2 or any other value
  // gives 12.
  GetWriterEntries().documentWriter(*this, layoutKind == 0 ? 14 : layoutKind == 1 ? 13 : 12, path, progress);
}

void Document::ConvertToMSPowerPointAuto(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSPowerPointAuto", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  GetWriterEntries().documentWriter(*this, 17, path, progress);
}

void Document::ConvertToMSPowerPoint2007(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToMSPowerPoint2007", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  GetWriterEntries().documentWriter(*this, 18, path, progress);
}

void Document::ConvertToOOoImpress(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToOOoImpress", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  // Goes to a writer of its own, so no output kind is passed, unlike the two PowerPoint requests.
  GetWriterEntries().impressWriter(path, *this, progress);
}

void Document::ConvertToImages(const std::u16string& folder, const std::u16string& fileName,
                               ProgressMonitor* progress, std::int32_t imageKind, std::uint8_t greyscale,
                               std::uint8_t htmlIndex, std::uint16_t resolution, std::int32_t height,
                               std::int32_t width, std::uint8_t quality, std::int32_t frameDelay) {
  CheckRequest("Velmora::Tolk::Document::ConvertToImages", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  // Filled by position, so the order must match the fields of ImageNumbers. Neighbours such as
  // height and width have the same type, and swapping them would compile without complaint.
  const ImageNumbers numbers{greyscale, htmlIndex, resolution, height, width, quality, frameDelay};
  GetWriterEntries().imageWriter(folder, *this, fileName, imageKind, numbers, progress);
}

void Document::ConvertToHTML(const std::u16string& path, ProgressMonitor* progress) {
  CheckRequest("Velmora::Tolk::Document::ConvertToHTML", __LINE__, ModeRule::kRefused,
               SelectionRule::kRequired);
  OptionOverride overridden(options, OptionOverride::kRotatedCharsToBackground);
  // Receives what the HTML writer hands back besides the path; this request discards it.
  std::string bytes;
  GetWriterEntries().htmlWriter(path, bytes, *this, progress);
}

std::u16string Document::GetMSWordAutoDefDocExtension() {
  // Only a reference to the field is formed before the lock is taken; its contents are read and
  // written inside KeptExtension.
  return KeptExtension(Extensions().word, [] { return GetWriterEntries().wordExtension(); });
}

std::u16string Document::GetMSExcelAutoDefDocExtension() {
  return KeptExtension(Extensions().excel, [] { return GetWriterEntries().excelExtension(); });
}

std::u16string Document::GetMSPublisherAutoDefDocExtension() {
  // Publisher's extension needs no automation to know.
  return KeptExtension(Extensions().publisher, [] { return std::u16string(u"pub"); });
}

std::u16string Document::GetMSPowerPointAutoDefDocExtension() {
  return KeptExtension(Extensions().powerPoint, [] { return GetWriterEntries().powerPointExtension(); });
}

}  // namespace Velmora::Tolk
