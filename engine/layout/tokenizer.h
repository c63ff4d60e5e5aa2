#pragma once
// The layout analyser of one page: owns the page's tokens. Page input fills the list; the
// structure passes and the writers read it.
#include <cstdint>
#include <memory>

#include "engine/layout/token.h"

namespace Velmora::Tolk {

class Document;
class Page;

class Tokenizer {
 public:
  // A null document: ERR_WRONG_PARAM. The page reference is taken only for a number between
  // 1 and the document's page count.
  Tokenizer(Document* document, std::uint32_t pageNumber);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Deletes every token of the list; the analyser's other state stays.
  void DeleteTokens();

  // Lines, paragraphs, tables and sections of the page.
  void BuildPageStructure(bool first, bool second);
  // Puts the tokens in reading order and answers the head of the ordered list.
  Token* BuildParagraphs(bool flag, const std::shared_ptr<Page>& page);

  std::uint32_t pageNumber;
  // Not owned: a document outlives the analysers of its pages.
  Document* document;
  // The document is a plain-text document (kind 2).
  bool isPlainText = false;
  // The token glyphs are appended to: the last of the list.
  Token* currentToken = nullptr;
  std::shared_ptr<Page> page;
  // The page pass has finished building the tokens.
  bool tokensDone = false;
  // Head of the token list, linked through next and previous; every token is owned here.
  Token* firstToken = nullptr;
  // Page input saw form-field widgets on the page.
  bool hasFormFields = false;
  bool hasControlTokens = false;
  // How form fields were taken at the page's last drawing.
  std::int32_t formMode = 2;
};

}  // namespace Velmora::Tolk
