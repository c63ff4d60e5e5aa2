#pragma once
// The base of a conversion document's page drawers: every writer enters page input here, and
// DrawSelectedPage draws a page into its layout analyser unless its analysis is cached.
#include <cstdint>
#include <memory>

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

  // Analyses a selected page for a writer, unless the page's analysis is cached: `reanalyse`
  // drops it first, and so does a form mode other than the cached analysis had on a page with
  // form fields. A page with nothing selected: ERR_WRONG_PARAM.
  void DrawSelectedPage(std::uint32_t pageNumber, bool leaveOutPaths, bool reanalyse,
                        ProgressMonitor* progress, std::int32_t formMode);

 protected:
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
