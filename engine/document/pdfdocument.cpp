#include "engine/document/pdfdocument.h"

#include <algorithm>
#include <limits>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/input/basiccontentanalyzer.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdffont.h"
#include "engine/input/pdfform.h"
#include "engine/input/pdfimage.h"
#include "engine/input/pdfpage.h"
#include "pdf/cos/object.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/io/membuffer.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/dictionarypagetreenode.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "pdf/typed/resources/streamxobjectimage.h"

namespace Velmora::Tolk::PDF {

namespace {

constexpr const char* kPdfdocumentConstructor = "Velmora::Tolk::PDF::Document::Document";

// The font the page resource lookup answers for a name it cannot resolve. The terminating zero
// is part of the text the parser reads.
constexpr char kDefaultFontText[] = " << /Type /Font /Subtype /TrueType /BaseFont /Times-Roman >> ";
static_assert(sizeof kDefaultFontText == 62);

// The first cached object made from the same PDF object as `handle`, or an empty pointer.
template <class Cached, class Handle, class Source>
std::shared_ptr<Cached> FindCached(const std::vector<std::shared_ptr<Cached>>& cache, const Handle& handle,
                                   Source source) {
  const auto found = std::find_if(cache.begin(), cache.end(), [&](const std::shared_ptr<Cached>& entry) {
    return ((*entry).*source)().GetRep() == handle.GetRep();
  });
  return found == cache.end() ? nullptr : *found;
}

// The cached object of `handle`, else a new one from `make`, appended to the cache. An empty
// handle, or an object `make` fails on, gives an empty pointer and caches nothing.
template <class Cached, class Handle, class Source, class Make>
std::shared_ptr<Cached> CachedOrNew(std::vector<std::shared_ptr<Cached>>& cache, const Handle& handle,
                                    Source source, Make&& make) {
  if (handle.IsNull()) return nullptr;
  if (std::shared_ptr<Cached> cached = FindCached(cache, handle, source)) return cached;
  std::shared_ptr<Cached> made;
  try {
    made = make();
  } catch (...) {
    // An object the engine cannot build is left out of the page, never fails it; the next
    // query for it tries again.
    return nullptr;
  }
  cache.push_back(made);
  return made;
}

}  // namespace

Document::Document(const Options& options_, std::shared_ptr<Mosk::DAL::Document> pdfDocument_,
                   std::int32_t analysisKind, ProgressMonitor* progress)
    : Velmora::Tolk::Document(kPdfDocument, options_), pdfDocument(std::move(pdfDocument_)) {
  if (!pdfDocument || !pdfDocument->GetCore())
    throw Error(kPdfdocumentConstructor, ERR_WRONG_PARAM, __LINE__);
  core = pdfDocument->GetCore();
  catalog = core->GetCatalog();
  if (catalog.IsNotNull()) {
    pageTreeRoot = catalog->Pages;
    acroForm = catalog->AcroForm;
  }
  MakeDefaultFont();
  if (pageTreeRoot.IsNull()) throw Error(kPdfdocumentConstructor, ERR_WRONG_PARAM, __LINE__);
  AddPages(progress);
  pdfDrawer = std::make_shared<PDF::Draw>(this);
  drawer = pdfDrawer;
  if (analysisKind == 1) {
    AnalyzePages(progress);
  } else if (analysisKind == 2) {
    AnalyzePageKinds(progress);
  }
}

Document::~Document() {
  // The pages' analysers may read this document's own members: they go first.
  ResetAllPages();
}

void Document::MakeDefaultFont() {
  Mosk::COS::ReaderWriter reader(
      std::make_shared<Mosk::IO::ConstMemBuffer>(kDefaultFontText, sizeof kDefaultFontText), nullptr,
      Mosk::COS::ReaderWriter::kDefaultVersion, false);
  reader.SetReadPos(0);
  const Mosk::COS::ObjectPtr value = reader.ReadObject(false, false);
  // A direct object of its own: nothing in the file refers to it, so no save writes it.
  const Mosk::DAL::Helpers::FontDictionaryPtr font(
      new Mosk::Sarn::Dictionary_Font(&core->GetDocument(), value));
  defaultFont = std::make_shared<Font>(options, font, core->GetFonts().CacheFont(font));
}

void Document::AddPages(ProgressMonitor* progress) {
  // Count only sizes the progress range; the pages are those the walk finds.
  const std::int32_t count = static_cast<std::int32_t>(
      std::min<std::uint32_t>(pageTreeRoot->Count, std::numeric_limits<std::int32_t>::max()));
  ProgressMonitorWrapper wrapper(progress, 0, count, 0, PROGRESS_MSG_OPENING, 1);
  // The value of an inheritable attribute is that of the nearest node on the path that has it.
  const auto nearest = [](const std::vector<Mosk::DAL::PageTreeNodePtr>& path, auto member) {
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
      const auto& value = (**node).*member;
      if (value.IsNotNull()) return value;
    }
    return std::remove_cvref_t<decltype((*path.front()).*member)>();
  };
  try {
    Mosk::DAL::WalkPages(
        pageTreeRoot, kPdfdocumentConstructor,
        [&](const Mosk::DAL::PagePtr& page, const std::vector<Mosk::DAL::PageTreeNodePtr>& path) {
          using Node = Mosk::Sarn::Dictionary_PageTreeNode;
          const auto number = static_cast<std::uint32_t>(pages.size() + 1);
          pages.push_back(std::make_shared<Page>(
              this, core, page, nearest(path, &Node::Resources), nearest(path, &Node::MediaBox),
              nearest(path, &Node::CropBox), nearest(path, &Node::Rotate), number));
          wrapper.SetProgress(static_cast<std::int32_t>(std::min<std::size_t>(pages.size(), count)));
        });
  } catch (const Mosk::Error& error) {
    // The library's walk refuses a tree deeper than its depth limit; that is a damaged
    // document to the engine too.
    if (error.GetCode() != Mosk::ERR_PDF_STRUCTURE) throw;
    throw Error(
        kPdfdocumentConstructor, ERR_PDF_STRUCTURE, __LINE__, 0,
        "page tree deeper than Limits::kMaxTreeDepth (" + std::to_string(Mosk::Limits::kMaxTreeDepth) + ")");
  }
}

void Document::AnalyzePages(ProgressMonitor* progress) {
  ClassifyPages(
      [this](std::uint32_t pageNumber) {
        BasicContentAnalyzer analyzer(pdfDocument);
        try {
          analyzer.Analyze(GetPDFPage(pageNumber)->GetPageDictionary());
        } catch (const Mosk::Error& error) {
          // A page whose content cannot be read is no text page; the document still opens.
          if (error.GetCode() == Mosk::ERR_ABORTED || error.GetCode() == Mosk::ERR_NOT_ENOUGH_MEMORY) throw;
          return false;
        } catch (const Error& error) {
          if (error.GetCode() == ERR_ABORTED || error.GetCode() == ERR_NOT_ENOUGH_MEMORY) throw;
          return false;
        }
        return analyzer.hasText && !analyzer.hasImages;
      },
      progress);
}

std::shared_ptr<Font> Document::GetFont(const Mosk::DAL::Helpers::FontDictionaryPtr& font) {
  return CachedOrNew(fontCache, font, &Font::GetFontDictionary,
                     [&] { return std::make_shared<Font>(options, font, core->GetFonts().CacheFont(font)); });
}

std::shared_ptr<Image> Document::GetImage(const ImagePtr& image) {
  return CachedOrNew(imageCache, image, &Image::GetXObject,
                     [&] { return std::make_shared<Image>(this, image); });
}

std::shared_ptr<Form> Document::GetForm(const Mosk::DAL::FormPtr& form) {
  return CachedOrNew(formCache, form, &Form::GetXObject, [&] { return std::make_shared<Form>(this, form); });
}

Mosk::DAL::ResourcePtr Document::GetAcroFormResources() const {
  if (acroForm.IsNull())
    throw Error("Velmora::Tolk::PDF::Document::GetAcroFormResources", ERR_INCONSISTENCY, __LINE__);
  return acroForm->DR;
}

std::shared_ptr<Page> Document::GetPDFPage(std::uint32_t pageNumber) const {
  return std::static_pointer_cast<Page>(GetPage(pageNumber));
}

Velmora::Tolk::Document::Selection Document::ExchangeSelection(Selection replacement) {
  std::swap(selection, replacement);
  return replacement;
}

void Document::ClearCache() {
  fontCache.clear();
  imageCache.clear();
  formCache.clear();
}

void Document::SetOptions(const Options& changed) {
  if (changed.GetKeepOrigFontNames() != options.GetKeepOrigFontNames()) {
    for (std::uint32_t n = 1; n <= GetNumberOfPages(); ++n) {
      const std::shared_ptr<Page> page = GetPDFPage(n);
      page->ResetAnalysis(false, true);
      page->DropResourceTable();
    }
    fontCache.clear();
  }
  Velmora::Tolk::Document::SetOptions(changed);
}

}  // namespace Velmora::Tolk::PDF
