#pragma once
// The conversion document over a plain-text document of the text library: one conversion page
// per text page, the plain-text page drawer and the one font the document is set in.
#include <cstdint>
#include <memory>

#include "engine/document/document.h"

namespace Velmora::Fenn {
class Document;
}

namespace Velmora::Tolk {
class ProgressMonitor;
}

namespace Velmora::Tolk::Text {

class Draw;
class Font;

class Document : public Velmora::Tolk::Document {
 public:
  // `analysisKind` is taken for the PDF document's sake and not used. A null text document:
  // ERR_WRONG_PARAM; cancelling through `progress` while the pages are made: ERR_ABORTED.
  Document(const Options& options, std::shared_ptr<Fenn::Document> textDocument, std::int32_t analysisKind,
           ProgressMonitor* progress);
  ~Document() override;

  // A text document keeps no caches.
  void ClearCache() override;

  const std::shared_ptr<Fenn::Document>& GetTextDocument() const { return textDocument; }
  const std::shared_ptr<Font>& GetTextFont() const { return textFont; }

 private:
  std::shared_ptr<Fenn::Document> textDocument;
  std::shared_ptr<Text::Draw> textDrawer;
  std::shared_ptr<Font> textFont;
};

}  // namespace Velmora::Tolk::Text
