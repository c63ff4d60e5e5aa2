#pragma once
// The base of a conversion document's page drawers: every writer enters page input here.
// DrawSelectedPage draws a page into its layout analyser unless its analysis is cached,
// CropPageImage asks for a page picture, and the page pass puts the collected glyphs in reading
// order and feeds them one by one to the analyser.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/layout/glyphsorter.h"

namespace Velmora::Tolk {

class Document;
class ImageConverter;
class Page;
class ProgressMonitor;

class Draw {
 public:
  // A null document: ERR_WRONG_PARAM.
  explicit Draw(Document* document);
  virtual ~Draw();
  Draw(const Draw&) = delete;
  Draw& operator=(const Draw&) = delete;

  // Draws page `pageNumber` into its layout analyser (making the analyser when the page has
  // none) and answers the page picture, if the mode makes one. `mode` 1 analyses, 2 draws a
  // picture; the three switches leave text, images or paths out; `formMode` says how form
  // fields are taken.
  virtual std::shared_ptr<ImageConverter> DrawThePage(std::uint32_t pageNumber, std::int32_t mode,
                                                      bool leaveOutText, bool leaveOutImages,
                                                      bool leaveOutPaths, std::int32_t formMode,
                                                      ProgressMonitor* progress) = 0;

  // Analyses a selected page for a writer, unless the page's analysis is done: `reanalyse`
  // drops it first, and so does a form mode other than the analysis had on a page with form
  // fields. A page with nothing selected: ERR_WRONG_PARAM.
  void DrawSelectedPage(std::uint32_t pageNumber, bool leaveOutPaths, bool reanalyse,
                        ProgressMonitor* progress, std::int32_t formMode);
  // DrawSelectedPage over `pages` in turn, paths left out, with a preparing progress display
  // when there is more than one page; `beforePage`, when set, is told each page's number just
  // before it is drawn.
  void DrawSelectedPages(const std::vector<std::uint32_t>& pages, bool reanalyse, ProgressMonitor* progress,
                         std::int32_t formMode, const std::function<void(std::uint32_t)>& beforePage = {});
  // A picture of `page` without its left, right, top and bottom margins (twips); with four zero
  // margins, without the left and top margins of the options. Empty when the drawing made no
  // picture or the margins leave nothing of it. A null page: ERR_WRONG_PARAM.
  std::shared_ptr<ImageConverter> CropPageImage(bool leaveOutImages, bool leaveOutText,
                                                std::int32_t leftMargin, std::int32_t rightMargin,
                                                std::int32_t topMargin, std::int32_t bottomMargin,
                                                ProgressMonitor* progress, const std::shared_ptr<Page>& page);

  // The page pass every drawer runs after drawing (`mode` is the drawing's): the glyphs in
  // reading order go to the layout analyser one by one, the first clean-up passes run and the
  // analysis is marked done. Blank tokens lose their selection mark in any case. Without a
  // glyph collection: ERR_NOT_INITIALIZED.
  void CompletePageTokenizationProcess(std::int32_t mode);

  // Reading order, in place on the glyph list: left to right inside each row, then lines and
  // pieces of lines drawn out of vertical order moved into place. Without a list:
  // ERR_INCONSISTENCY.
  void SortGlyphsInsideEachRow();
  void ChangeGlyphsOrder();

  // The latest drawing that left text out let rotated text through to the page picture.
  bool HasPictureContent() const { return pictureContent; }

  // Told the page's glyphs in reading order before the page pass feeds them to the analyser
  // (tools that trace the glyphs of a page).
  std::function<void(const GlyphList&)> glyphsSorted;

  // The glyph collection of the page being drawn; empty between pages.
  std::unique_ptr<GlyphSorter> glyphs;

 protected:
  // What every drawing starts with: the page and its analyser, and, unless the analysis is
  // done, an empty token list and a fresh glyph collection.
  void StartDrawing(std::uint32_t pageNumber);

  // Not owned: the document owns its drawer.
  Document* document;
  // The page being drawn.
  std::shared_ptr<Page> page;
  // Set when a drawing that leaves text out let rotated text through to the page picture.
  bool pictureContent = false;
  // The current page had not been drawn before this drawing.
  bool firstDrawing = true;
};

}  // namespace Velmora::Tolk
