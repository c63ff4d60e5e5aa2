/*
 * Sets up and takes down the parts one open document shares: the typed document, fonts, functions
 * and colours. It also gives typed access to the catalog and the information dictionary, and drops
 * redo steps.
 */
#include "pdf/dal/core.h"

#include "pdf/content/content.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarydocumentinformation.h"

namespace Velmora::Mosk::DAL {

struct Core::PageIndex {};

// A negative undo depth counts as 0. The document receives this while fonts, functions and colours
// are still unset, so its constructor cannot rely on them.
Core::Core(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
           const DocumentOptions& options)
    : undoDepth_(options.UndoDepth < 0 ? 0 : options.UndoDepth), writeFieldValues_(options.WriteFieldValues) {
  document_ = std::make_unique<Sarn::Document>(std::move(stream), std::move(securityHandler), this,
                                               static_cast<std::uint32_t>(undoDepth_));
  fonts_ = std::make_unique<Helpers::Fonts>();
  functions_ = std::make_unique<Functions>();
  // Made last, as it takes plain pointers to the document and the functions.
  colors_ = std::make_unique<Colors>(document_.get(), functions_.get());
}

Core::~Core() {
  // Colours, functions and fonts go before the cached contents, which save themselves into
  // the typed document, which goes last.
  colors_.reset();
  functions_.reset();
  fonts_.reset();
  contents_.clear();
  pageIndex_.reset();
  document_.reset();
}

Sarn::SwapablePtr<Sarn::Dictionary_Catalog> Core::GetCatalog() const {
  return document_->GetCatalogPtr().Cast<Sarn::Dictionary_Catalog>();
}

Sarn::SwapablePtr<Sarn::Dictionary_DocumentInformation> Core::GetInformation() const {
  return document_->GetInfoPtr().Cast<Sarn::Dictionary_DocumentInformation>();
}

// Redo steps sit in the document and in each cached content, so both are cleared together.
void Core::ClearSnapshots() {
  document_->ClearRedoSteps();
  for (const std::shared_ptr<Content>& content : contents_) content->ClearRedoSteps();
}

}  // namespace Velmora::Mosk::DAL
