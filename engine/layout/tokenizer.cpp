#include "engine/layout/tokenizer.h"

#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

namespace Velmora::Tolk {

Tokenizer::Tokenizer(Document* document_, std::uint32_t pageNumber_)
    : pageNumber(pageNumber_), document(document_) {
  if (!document) throw Error("Velmora::Tolk::Tokenizer::Tokenizer", ERR_WRONG_PARAM, __LINE__);
  isPlainText = document->GetDocumentKind() == Document::kTextDocument;
  if (pageNumber != 0 && pageNumber <= document->GetNumberOfPages()) page = document->GetPage(pageNumber);
}

Tokenizer::~Tokenizer() { DeleteTokens(); }

void Tokenizer::DeleteTokens() {
  Token* token = firstToken;
  firstToken = nullptr;
  currentToken = nullptr;
  hasControlTokens = false;
  while (token) {
    Token* next = token->next;
    delete token;
    token = next;
  }
}

// The structure passes come with layout analysis; until then the tokens stay as page input
// left them.
void Tokenizer::BuildPageStructure(bool, bool) {}

Token* Tokenizer::BuildParagraphs(bool, const std::shared_ptr<Page>&) { return firstToken; }

}  // namespace Velmora::Tolk
