#pragma once
// The simple RTF writer: the selected text of a conversion document as a flowing RTF document.
// The paragraph blocks of the layout analysis become RTF paragraphs, its column paragraphs (text
// set in side-by-side columns) flowing paragraphs read column after column, and its other line
// blocks RTF tables of equal-width cells; every page with a selection sets the paper size. In
// mode 2 the RTF goes to a temporary file that Microsoft Word, through automation, saves under
// the output path in its own format. The whole conversion runs in the constructor.
//
// Positions arrive in points; RTF measures are twips (20 a point).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/layout/rowcolumn.h"

namespace Velmora::Tolk {

class DispatchDriver;
class Document;
class File;
class FontTracker;
class Options;
class Page;
class ProgressMonitor;
class ProgressMonitorWrapper;
class TempFile;
class Token;

class PDF2RTFOrMSWordAutoSimple {
 public:
  // What the block writers write to and what they keep from one block to the next.
  struct Output {
    // Bytes not yet handed to the file.
    std::string rtf;
    // Whether the bytes already handed to the file end in a control word that no delimiter
    // has ended yet: text written next, with `rtf` still empty, needs the space first.
    bool handedOpenWord = false;
    FontTracker* fonts = nullptr;
    // Read: EuropNumbers, WordLineSpacingForFrames.
    const Options* options = nullptr;
    // The tokens hold a PDF page's lines as shown, and they are written in reading order
    // (ReverseArabicInRtfPPT; a text file's lines are in reading order already).
    bool readingOrder = false;
    // The font of the last run written; 0 until one is.
    std::int32_t currentFont = 0;
    // The block numbers of the paragraph block and of the line block being written; -1 none.
    std::int32_t paragraphBlock = -1;
    std::int32_t lineBlock = -1;
    // The bounds of the block being written (CalcParagraphBounds from its first token).
    ParagraphBounds bounds;
    // The tokens of the column-paragraph block being written that end a paragraph.
    std::set<const Token*> paragraphEnds;
  };

  // `mode` 0 writes an RTF file at `path`; 2 has Microsoft Word save the document at `path`
  // (or, with the option NoWordAuto, writes the RTF there). Nothing may exist at the path
  // (ERR_FILE_CREATE). ERR_WRONG_PARAM without a document, for an empty path or another mode;
  // ERR_NO_SELECTION when nothing is selected; ERR_MS_OFFICE_MISSING (naming Word) in mode 2
  // when Word cannot be started, before any page is drawn. A failure leaves no output and no
  // temporary file, quits a Word that was started and clears the token marks.
  PDF2RTFOrMSWordAutoSimple(Document* document, std::int32_t mode, const std::u16string& path,
                            ProgressMonitor* monitor);
  ~PDF2RTFOrMSWordAutoSimple();

  PDF2RTFOrMSWordAutoSimple(const PDF2RTFOrMSWordAutoSimple&) = delete;
  PDF2RTFOrMSWordAutoSimple& operator=(const PDF2RTFOrMSWordAutoSimple&) = delete;

  // "{\rtf1", the font table (the document's fonts from index 2 on and the fallback font
  // 1000000), the colour table (one entry per font, white as black) and the default run.
  static void WriteDocumentHead(Output& writer, FontTracker& fonts);
  // "\landscape" for a page wider than high when `landscape` is set, and the paper size in
  // twips, neither above 22 inches.
  static void WritePageSetup(Output& writer, std::int64_t width, std::int64_t height, bool landscape);

  // Block writers: each writes the block that starts at `first` and answers its last token, or
  // null when the list ended inside the block (or a last page-number token was left out).
  // The writer's bounds and block number must be those of the block. Null `first`:
  // ERR_WRONG_PARAM.
  static Token* Word_RTF_Paragraph(Output& writer, Token* first);
  static Token* WriteColumnParagraphs(Output& writer, Token* first);
  static Token* WriteTableBlock(Token* first, Output& writer);
  // Finds the tokens of the column-paragraph block from `first` that end a paragraph in
  // `column`, adding them to the writer's paragraph ends.
  static void BreakColumnParagraphs(Output& writer, Token* first, std::int32_t column);
  // "\qj ", "\qc ", "\ql " or "\qr " for the token's paragraph alignment; nothing for none.
  static void SetParagraphAlignment(Output& writer, const Token* token);
  // The run formatting of a document font, unless it is the current one.
  static void SetRunFont(Output& writer, std::int32_t font);
  // Appends the space that ends the control word the output ends in, if it does (in `rtf`, or
  // in what was handed to the file when `rtf` is empty), so that text can follow.
  static void EndControlWord(Output& writer);
  // The characters of a token with their run changes: mode 0 in flowing text (a closing
  // hyphen-minus left out), mode 1 as a group of its own.
  static void GetTokenFontPaddedText_Word_RTF(const Token* token, Output& writer, std::int32_t mode);
  // The leading decimal integer of a version text ("11.0" gives 11; none gives 0).
  static std::int32_t MajorVersion(const std::u16string& version);

 private:
  void Convert();
  void AnalysisPass(std::uint32_t pageCount);
  void WritingPass(std::uint32_t pageCount);
  void Flush();
  // Word turns the finished temporary RTF into the output file.
  void RunWord();
  // Quits the Word in use, if any, ignoring what the quit answers.
  void QuitWord() noexcept;
  void CleanUp() noexcept;

  Document* document_;
  std::int32_t mode_;
  std::u16string path_;
  ProgressMonitor* monitor_;
  bool useWord_ = false;
  std::int32_t formKind_ = 1;
  std::uint32_t pageNumber_ = 0;
  std::shared_ptr<Page> currentPage_;
  Output out_;
  // The RTF goes to the output path, or to a temporary file for Word; either is removed when
  // the writer goes without having finished it.
  std::unique_ptr<File> file_;
  std::unique_ptr<TempFile> temp_;
  // Per page number: the first entry of the page's paragraph sequence.
  std::vector<Token*> firsts_;
  // The Word application in use and whether it must still be quit.
  std::unique_ptr<DispatchDriver> word_;
  bool wordAlive_ = false;
  // The main progress, while the passes run.
  ProgressMonitorWrapper* progress_ = nullptr;
};

}  // namespace Velmora::Tolk
