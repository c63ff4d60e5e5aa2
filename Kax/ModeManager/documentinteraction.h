#pragma once
// The interaction modes of a document and their sub-modes. A mode is one value; the sub-modes
// are bits, of which a document holds one at a time.
#include <QMetaType>

namespace Velmora::Kax {

enum DocumentInteractionMode : int {
  DocumentModeNoDocument = 1,
  DocumentModeConversion = 2,
  DocumentModePdfEditing = 4,
  DocumentModeReadOnly = 8,
  DocumentModeBusy = 16,
};

enum DocumentInteractionSubMode : int {
  DocumentSubModeSnapshot = 1,
  DocumentSubModeConversion = 2,
  DocumentSubModeCustomSpreadsheet = 4,
  // Content editing within PDF editing: the pages show their content layer and take the
  // content-editing mouse handler.
  DocumentSubModeContentEditing = 8,
  DocumentSubModePdfEditing = 16,
  DocumentSubModeFormFields = 32,
  DocumentSubModeAnnotations = 64,
  DocumentSubModePageContent = 128,
  DocumentSubModePageManipulation = 256,
  DocumentSubModeDocumentProperties = 512,
  DocumentSubModeDocumentSecurity = 1024,
  DocumentSubModeNoDocument = 2048,
  DocumentSubModeReadOnly = 4096,
  DocumentSubModeBusy = 8192,
  DocumentSubModePrinting = 16384,
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::DocumentInteractionMode)
Q_DECLARE_METATYPE(Velmora::Kax::DocumentInteractionSubMode)
