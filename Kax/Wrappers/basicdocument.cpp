/*
 * Keeps a document's interaction mode and sub-mode as one pair, announces a change of either, and
 * derives from both whether the document is being edited.
 */
#include "Kax/Wrappers/basicdocument.h"

namespace Velmora::Kax {

BasicDocument::BasicDocument(QObject* parent) : IReadOnlyDoc(parent) {}

void BasicDocument::SetDocumentInteractionMode(DocumentInteractionMode mode,
                                               DocumentInteractionSubMode subMode) {
  if (mode == mode_ && subMode == subMode_) return;
  // Both fields are stored before the signal, so directly connected slots already read the new
  // pair.
  mode_ = mode;
  subMode_ = subMode;
  emit DocumentInteractionModeChanged(mode, subMode);
}

bool BasicDocument::IsInEditSubMode() const {
  if (mode_ != DocumentModePdfEditing) return false;
  switch (subMode_) {
    case DocumentSubModePdfEditing:
    case DocumentSubModeAnnotations:
    case DocumentSubModePageContent:
    case DocumentSubModeDocumentProperties:
    case DocumentSubModeDocumentSecurity:
      return true;
    default:
      return false;
  }
}

}  // namespace Velmora::Kax
