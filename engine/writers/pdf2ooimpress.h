#pragma once
// The presentation writer: every selected page of a conversion document becomes one slide of an
// OpenDocument presentation package. The slide's background is a JPEG picture of the page
// without its text; each paragraph, and each text token standing alone, becomes a text frame
// whose text is scaled and spaced to fill its width on the page; each picture kept apart from
// the background becomes a BMP picture frame. The whole conversion runs in the constructor.
//
// Package entries, in the order written: "mimetype" (stored), the pictures
// ("Pictures/bg" + page in 6 digits + ".jpg", "Pictures/" + (1000000000 + n) + ".bmp"),
// "styles.xml", "content.xml" and "META-INF/manifest.xml", which lists exactly these. The
// pictures go first so that the XML parts name only the pictures that were stored.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Tolk {

class Document;
class Page;
class ProgressMonitor;
class ProgressMonitorWrapper;
struct FontData;
class Token;

class PDF2OOoImpress {
 public:
  // ERR_WRONG_PARAM for no document or an empty path, ERR_NO_SELECTION when nothing is
  // selected, ERR_FILE_CREATE when the package cannot be made, ERR_ABORTED when the user
  // cancels. Any failure after the package was opened closes it and removes the file. The
  // token marks are cleared in any case.
  PDF2OOoImpress(const std::u16string& path, Document* document, ProgressMonitor* monitor);
  virtual ~PDF2OOoImpress();

  PDF2OOoImpress(const PDF2OOoImpress&) = delete;
  PDF2OOoImpress& operator=(const PDF2OOoImpress&) = delete;

  // The text scale in percent for a text of `length` characters at `doubledSize` half points
  // whose estimated length is `widthPercent` % of its width on the page; `isNumber` keeps a
  // one-character number out of the narrow limits of single characters.
  static std::int32_t GetTextScale(std::int32_t doubledSize, std::size_t length, bool isNumber,
                                   double widthPercent);
  // The letter spacing in twentieths of a point for the same text.
  static double GetLetterSpacing(std::int32_t doubledSize, std::size_t length, double widthPercent);

 private:
  // One selected page of a page pass: its number, the page and the head of its token list in
  // reading order (the analyser's paragraph sequence).
  struct PassPage {
    std::uint32_t number = 0;
    std::shared_ptr<Page> page;
    Token* first = nullptr;
  };

  void CreateODP(const std::u16string& path, ProgressMonitor* monitor);
  void WriteEntry(const std::u16string& name, const std::string& text);
  // Fetches and analyses each selected page, then calls `visit` with it.
  void WalkPages(const std::function<void(PassPage&)>& visit);

  void CreatePictures(ProgressMonitor* monitor);
  void CreatePageBackgroundBitmap(std::uint32_t pageNumber, ProgressMonitor* monitor,
                                  const std::shared_ptr<Page>& page);
  void CreatePicture(Token* token, std::vector<std::int32_t>& numbers);
  void CreateStylesXML();
  void CreateContentXML();
  void CreateManifest();
  void WriteContentHeader(std::string& out);
  void WriteContentAutomaticStyles(std::string& out);
  void WriteContentBody(std::string& out);

  // Slide content (pdf2ooimpress_slides.cpp).
  void WriteParagraphTextTokensToContentStyles(Token*& token, std::string& out);
  void WriteTextTokenToContentStyles(Token* token, std::string& out);
  void WriteFontIDToContentStyles(Token* token, std::size_t index, std::int32_t count, std::string& out);
  void WriteTextPropertiesToContentStyles(std::size_t index, Token* token, bool paragraphMode, std::string& out);
  void WriteParagraphDefinitionToContentStyles(Token* token, double indent, double lineHeight, std::string& out);
  void WriteParagraphTextTokensToContentBody(Token*& token, std::string& out);
  void WriteTextTokenToContentBody(Token* token, std::string& out);
  void WritePictureToContentBody(Token* token, std::int32_t number, std::string& out);
  void WriteRuns(const Token& token, std::string& out, bool closeSpanLast, bool lineBreak);
  struct Box {
    double left = 0;
    double right = 0;
    double bottom = 0;
    double top = 0;
  };
  static Box DetermineFrame(const Token* first, const Token* last);
  // The last token of the paragraph that starts at `first`, and the number of its tokens.
  static Token* ParagraphEnd(Token* first, std::int32_t& count);
  double Experimental_GetTokenLengthInWord(Token* token);
  // The font data of a character's font index; a stand-in sized by the token when the index
  // names no font.
  std::shared_ptr<FontData> CharFont(const Token& token, std::size_t index);
  std::string ParagraphStyleName() const;

  std::int32_t progressPosition = 0;
  std::int32_t pictureCounter = 0;
  std::int32_t paragraphCounter = 0;
  std::int32_t slideCounter = 0;
  std::vector<bool> writtenTextStyles;
  void* archive = nullptr;
  Document* document;
  std::vector<std::uint32_t> pages;
  ProgressMonitorWrapper* progress = nullptr;
  // What the pictures pass stored: the pages whose background is in the package, and per page
  // the number of each selected picture token in list order (-1 when nothing was stored).
  std::vector<bool> backgroundStored;
  std::vector<std::vector<std::int32_t>> pictureNumbers;
  // The entries written so far with their media types, for the manifest.
  std::vector<std::pair<std::string, std::string>> entries;
  // The length estimates of the tokens of the page being walked.
  std::map<const Token*, double> lengthCache;
};

}  // namespace Velmora::Tolk
