#pragma once
// The first concrete layer under the document interface: the current page and the document's
// interaction mode and sub-mode. Everything else stays to the concrete documents.
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Wrappers/ireadonlydoc.h"

namespace Velmora::Kax {

class BasicDocument : public IReadOnlyDoc {
  Q_OBJECT

 public:
  explicit BasicDocument(QObject* parent = nullptr);

  quint32 GetCurrentPageNo() override { return currentPageNo_; }
  void SetCurrentPageNo(quint32 pageNumber) override { currentPageNo_ = pageNumber; }

  // Stores the pair and emits DocumentInteractionModeChanged when either value differs.
  void SetDocumentInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  DocumentInteractionMode GetDocumentInteractionMode() const { return mode_; }
  DocumentInteractionSubMode GetDocumentInteractionSubMode() const { return subMode_; }
  // PDF editing in one of the sub-modes that change the document (the undo buttons follow the
  // undo stack only then).
  bool IsInEditSubMode() const;

 signals:
  void DocumentInteractionModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);

 private:
  quint32 currentPageNo_ = 1;
  DocumentInteractionMode mode_ = DocumentModeReadOnly;
  DocumentInteractionSubMode subMode_ = DocumentSubModeReadOnly;
};

}  // namespace Velmora::Kax
