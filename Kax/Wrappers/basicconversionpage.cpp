/*
 * Keeps the state the application adds to one engine page and passes its changes on. Selection
 * edits go to the selection object first; when it reports success, the document is told and then
 * the page's own signal fires. Token rectangles are pulled from the document into a mutex-guarded
 * list, and the geometric queries work on a copy of that list. The OCR flag is a cached answer,
 * refreshed from the menu actions or, failing those, from the engine page.
 */
#include "Kax/Wrappers/basicconversionpage.h"

#include "Kax/Conversion/pageconversionselection.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "engine/document/page.h"

// A macro, so that __FILE__ and __LINE__ give the place of use; `name` must be a string literal,
// because it is joined to the class prefix at compile time.
#define KAX_PAGE_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionPage::" name }

namespace Velmora::Kax {

namespace {

// The OCR choices of the main window's menu; the document relays their changes to its pages.
constexpr int kActionOcrAlways = 22;
constexpr int kActionOcrNever = 23;
// The engine's content kind of a page that goes through OCR.
constexpr int kTolkPageTypeImage = 2;

}  // namespace

BasicConversionPage::BasicConversionPage(BasicConversionDocument* document, QObject* parent)
    : IPage(parent), m_document(document) {
  m_cecPageConverter = std::make_unique<CECPageConverter>(this);
}

void BasicConversionPage::OnConversionSelectionChanged() {
  if (m_document) m_document->EmitConversionSelection();
  emit ConversionSelectionChanged();
}

// Defaulted here and not in the header, which only forward-declares CECPageConverter: the
// unique_ptr needs the complete type to delete it.
BasicConversionPage::~BasicConversionPage() = default;

// Only the pointer changes: the OCR flag and token rectangles keep their values until their own
// update methods run. With null, CallTolkPage answers its fallback.
void BasicConversionPage::SetTolkPage(std::shared_ptr<Tolk::Page> page) { m_tolkPage = std::move(page); }

Lockable* BasicConversionPage::PageLock() {
  IReadOnlyDoc* document = GetDocument();
  return document ? static_cast<Lockable*>(document) : nullptr;
}

// The document notes the page before the change: the change's notice asks it already.
bool BasicConversionPage::AddConversionArea(const QRectF& area) {
  if (m_document) m_document->NotePageWithConversionSelection(this);
  // A refused area sends no notice, though the document has already noted the page by then.
  if (!m_conversionSelection.AddArea(area)) return false;
  OnConversionSelectionChanged();
  return true;
}
void BasicConversionPage::ClearConversionSelection() {
  if (m_conversionSelection.Clear()) OnConversionSelectionChanged();
}
void BasicConversionPage::RemoveLastConversionArea() {
  if (m_conversionSelection.RemoveLast()) OnConversionSelectionChanged();
}
bool BasicConversionPage::SelectWholePage() {
  if (m_document) m_document->NotePageWithConversionSelection(this);
  if (!m_conversionSelection.SelectWholePage()) return false;
  OnConversionSelectionChanged();
  return true;
}
bool BasicConversionPage::IsWholePageSelected() { return m_conversionSelection.IsWholePageSelected(); }
// Points into the page's own selection, so the caller must not delete it or use it after the page
// is gone.
const QList<QRectF>* BasicConversionPage::GetConversionAreas() { return &m_conversionSelection.GetAreas(); }

QList<QRectF> BasicConversionPage::GetConversionTokenRects() {
  std::lock_guard lock(tokenRectsMutex_);
  return m_conversionTokenRects;
}

void BasicConversionPage::UpdateConversionTokenRects() {
  if (!m_document) return;
  // Fetched before the mutex is taken, so readers of the list never wait for the document. After
  // the swap `rects` holds the old list, which is freed once the lock is released.
  QList<QRectF> rects = m_document->GetConversionTokens(GetPageNumber());
  std::lock_guard lock(tokenRectsMutex_);
  m_conversionTokenRects.swap(rects);
}

QList<QRectF> BasicConversionPage::GetSelectedConversionTokenRects(const QRectF& area) {
  if (!m_document) return {};
  return m_document->GetSelectedConversionTokens(GetPageNumber(), area);
}

QList<QRectF> BasicConversionPage::GetConversionTokenRectsIn(const QRectF& rect) {
  QList<QRectF> inside;
  for (const QRectF& token : GetConversionTokenRects()) {
    // An overlap is enough, and the token is returned whole, not clipped to `rect`. Rectangles
    // that merely share an edge do not intersect.
    if (token.intersects(rect)) inside.append(token);
  }
  return inside;
}

QRectF BasicConversionPage::GetConversionTokensBoundingRect(const QRectF& rect) {
  QRectF bounds;
  bool any = false;
  for (const QRectF& token : GetConversionTokenRects()) {
    if (!token.intersects(rect)) continue;
    // The first hit replaces the empty start value and later ones widen it: hits at x 0 to 10 and
    // 20 to 30 on one line give bounds from 0 to 30, gap included.
    bounds = any ? bounds.united(token) : token;
    any = true;
  }
  return bounds;
}

int BasicConversionPage::GetTolkPageType() { return m_tolkPage ? m_tolkPage->GetPageType() : 1; }

int BasicConversionPage::GetTolkRotation(Kax::Error* err) {
  return CallTolkPage(KAX_PAGE_SITE("GetTolkRotation"), err, 0,
                      [](Tolk::Page& page) { return static_cast<int>(page.GetPageRotation()); });
}

bool BasicConversionPage::IsOCRPage() { return m_isOCRPage; }

void BasicConversionPage::UpdateOCRSettings() {
  // "Always" is tested before "never", and a missing action counts as unchecked. With neither
  // checked and no engine page, the flag keeps its last value.
  ActionManager* actions = ActionManager::Instance();
  if (Action* always = actions->GetAction(kActionOcrAlways); always && always->isChecked()) {
    m_isOCRPage = true;
  } else if (Action* never = actions->GetAction(kActionOcrNever); never && never->isChecked()) {
    m_isOCRPage = false;
  } else if (m_tolkPage) {
    // Asking may make the engine analyse the page; a failure keeps the flag and is logged.
    m_isOCRPage = CallTolkPage(KAX_PAGE_SITE("UpdateOCRSettings"), nullptr, m_isOCRPage,
                               [](Tolk::Page& page) { return page.GetPageType() == kTolkPageTypeImage; });
  }
}

QColor BasicConversionPage::GetRangeBackgroundColor() { return m_rangeBackgroundColor; }

void BasicConversionPage::SetRangeBackgroundColor(const QColor& color) {
  m_rangeBackgroundColor = color;
  emit CECRangeBackgroundColorChanged(color);
}

CECPageConverter* BasicConversionPage::GetCECPageConverter() { return m_cecPageConverter.get(); }
QString BasicConversionPage::GetTag() { return m_tag; }
void BasicConversionPage::SetTag(const QString& tag) { m_tag = tag; }
QVector<QVector<QString>> BasicConversionPage::GetTablePreview() { return m_tablePreview; }
// Sends no signal: the document's preview model takes the new table at its next
// RefreshTablePreview, which leaves out empty ones.
void BasicConversionPage::SetTablePreview(const QVector<QVector<QString>>& preview) {
  m_tablePreview = preview;
}

}  // namespace Velmora::Kax
