// The text search of a conversion document: a text is looked for in the tokens the layout
// analysis finds, so the search sees the text as the converters see it. Each page is analysed
// once per search, and its hits stay with it until the search is reset.
#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/error.h"
#include "engine/base/progressmonitor.h"
#include "engine/base/searchfolding.h"
#include "engine/base/texthelpers.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/layout/tokenizer.h"

namespace Velmora::Tolk {

namespace {

// The characters that may stand beside a whole word.
bool IsWordSeparator(char16_t c) {
  return std::u16string_view(u" ,.:;<>{}[]()-").find(c) != std::u16string_view::npos;
}

// The left x of character `i` of the token; a token whose analysis left fewer positions than
// characters ends there at its right bound.
double CharacterX(const Token& token, std::size_t i) {
  return i < token.charX.size() ? token.charX[i] : token.right;
}

// Deletes the tokens of a list linked through `next`.
void DeleteTokenList(Token* token) {
  while (token) {
    Token* next = token->next;
    delete token;
    token = next;
  }
}

}  // namespace

std::int32_t Document::SearchPosition(std::uint32_t pageNumber) const {
  const std::uint32_t count = GetNumberOfPages();
  return static_cast<std::int32_t>(pageNumber >= searchStartPage ? pageNumber - searchStartPage + 1
                                                                 : count - searchStartPage + pageNumber + 1);
}

void Document::ResetTextSearch() {
  searchText.clear();
  searchMatchCase = false;
  searchWholeWord = false;
  searchStartPage = 1;
  searchHitIndex = 0;
  for (const auto& page : pages) page->ResetTextSearch();
}

bool Document::FindText(std::uint32_t& pageNumber, const std::u16string& text, bool matchCase, bool wholeWord,
                        ProgressMonitor* progress, double& left, double& top, double& right, double& bottom) {
  if (text.empty()) return false;
  // A page out of range is refused before the search state changes.
  const std::shared_ptr<Page> given = GetPage(pageNumber);
  const std::uint32_t count = GetNumberOfPages();
  const auto next = [count](std::uint32_t n) { return n >= count ? 1 : n + 1; };
  const auto answer = [&](std::uint32_t n) {
    const SelectionRect& hit = GetPage(n)->searchMatches[searchHitIndex];
    pageNumber = n;
    left = hit.left;
    top = hit.top;
    right = hit.right;
    bottom = hit.bottom;
    return true;
  };

  if (text == searchText && matchCase == searchMatchCase && wholeWord == searchWholeWord) {
    ++searchHitIndex;
    if (given->searchMatches.size() > searchHitIndex) return answer(pageNumber);
    {
      ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(count),
                                     SearchPosition(pageNumber), PROGRESS_MSG_ANALYSING, 1);
      for (std::uint32_t n = next(pageNumber); n != searchStartPage;) {
        FindTextOnPage(n, text, matchCase, wholeWord, progress);
        if (!GetPage(n)->searchMatches.empty()) {
          searchHitIndex = 0;
          return answer(n);
        }
        n = next(n);
        wrapper.SetProgress(SearchPosition(n));
      }
    }
    ResetTextSearch();
    return false;
  }

  ResetTextSearch();
  searchStartPage = pageNumber;
  searchText = text;
  searchMatchCase = matchCase;
  searchWholeWord = wholeWord;
  {
    ProgressMonitorWrapper wrapper(progress, 0, static_cast<std::int32_t>(count), 0, PROGRESS_MSG_ANALYSING,
                                   1);
    std::uint32_t n = searchStartPage;
    do {
      FindTextOnPage(n, text, matchCase, wholeWord, progress);
      if (!GetPage(n)->searchMatches.empty()) {
        searchHitIndex = 0;
        return answer(n);
      }
      n = next(n);
      wrapper.SetProgress(SearchPosition(n));
    } while (n != searchStartPage);
  }
  ResetTextSearch();
  return false;
}

void Document::FindTextOnPage(std::uint32_t pageNumber, const std::u16string& text, bool matchCase,
                              bool wholeWord, ProgressMonitor* progress) {
  static constexpr const char* kFunction = "Velmora::Tolk::Document::FindTextOnPage";
  const std::shared_ptr<Page> page = GetPage(pageNumber);
  if (page->searched) return;
  if (!drawer) throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, 0, "document without a page drawer");
  page->ResetAnalysis(false, true);
  page->searchMatches.clear();

  ProgressMonitorWrapper wrapper(progress, 0, 3, 0, PROGRESS_MSG_OPERATION, 1);
  // However the search of the page ends (a cancel and a failed drawing included), the user's
  // options, the selection and the analyser's token list come back, and the analysis made
  // with the default options goes, so that no writer takes it for its own.
  struct Restore {
    Document& document;
    Page& page;
    Options options;
    Selection selection;
    std::shared_ptr<Tokenizer> analyser;
    Token* head = nullptr;

    ~Restore() {
      if (analyser && analyser->firstToken != head) {
        DeleteTokenList(analyser->firstToken);
        analyser->firstToken = head;
        analyser->currentToken = nullptr;
      }
      document.selection = std::move(selection);
      document.options = options;
      page.ResetAnalysis(false, true);
    }
  } restore{*this, *page, options, selection, nullptr, nullptr};
  // The page is analysed alike whatever the user's conversion options are.
  options.SetDefaults();

  drawer->DrawThePage(pageNumber, 0, false, true, true, 1, progress);
  wrapper.SetProgress(1);
  if (page->IsOCRPage()) wrapper.SetMessage();

  if (!page->tokenizer)
    throw Error(kFunction, ERR_INCONSISTENCY, __LINE__, pageNumber, "the drawing made no layout analysis");
  restore.analyser = page->tokenizer;
  restore.head = page->tokenizer->firstToken;
  // The whole page is selected for the analysis directly: SelectPage refuses in custom
  // spreadsheet mode, and the selection goes back when the page is done either way.
  SelectionRect whole;
  whole.bottom = page->GetHeight(true);
  whole.right = page->GetWidth(true);
  selection[pageNumber] = {whole};
  Tokenizer& analyser = *page->tokenizer;
  analyser.BuildPageStructure(false, false);
  const Token* list = analyser.BuildParagraphs(false, page);
  if (!list) list = restore.head;
  selection = restore.selection;
  wrapper.SetProgress(2);

  // Words are read as they were typed: right-to-left runs in their typed order, presentation
  // forms as their letters, in the page's text and in the text looked for alike. Both are then
  // compared in their search form: canonically decomposed, and case folded unless the case
  // counts. A match begins and ends between the characters of the page.
  std::u16string letters;
  for (const char16_t c : text) {
    const std::u16string_view forms = PresentationFormLetters(c);
    if (forms.empty())
      letters.push_back(c);
    else
      letters.append(forms);
  }
  const std::u16string wanted = MakeSearchForm(letters, !matchCase).text;
  const std::size_t length = wanted.size();
  // A text file's lines are in the order they were typed already; a PDF page's as shown.
  const bool shown = documentKind != kTextDocument;
  std::vector<std::size_t> source;
  for (const Token* token = list; length > 0 && token; token = token->next) {
    if (token->kind != Token::kText || token->isBlank) continue;
    std::u16string reading;
    if (shown) {
      reading = ReadingOrderText(token->text, source);
    } else {
      reading = token->text;
      source.resize(reading.size());
      std::iota(source.begin(), source.end(), std::size_t{0});
    }
    const SearchForm form = MakeSearchForm(reading, !matchCase);
    const std::u16string_view tokenText = form.text;
    if (tokenText.size() < length) continue;
    for (std::size_t i = 0; i + length <= tokenText.size(); ++i) {
      const std::size_t end = i + length;
      if (!form.cut[i] || !form.cut[end] || tokenText.substr(i, length) != wanted) continue;
      if (wholeWord && ((i > 0 && !IsWordSeparator(tokenText[i - 1])) ||
                        (end < tokenText.size() && !IsWordSeparator(tokenText[end])))) {
        continue;
      }
      // The characters the match reads may stand anywhere in the word as shown: the hit spans
      // all of them.
      SelectionRect hit;
      hit.left = std::numeric_limits<double>::infinity();
      hit.right = -std::numeric_limits<double>::infinity();
      for (std::size_t k = i; k < end; ++k) {
        const std::size_t at = source[form.source[k]];
        // A character of two units (outside the 16-bit range) ends after its second one.
        std::size_t after = at + 1;
        if (after < token->text.size() && token->text[at] >= 0xD800 && token->text[at] <= 0xDBFF &&
            token->text[after] >= 0xDC00 && token->text[after] <= 0xDFFF)
          ++after;
        double from = CharacterX(*token, at);
        double to = after >= token->text.size() ? token->right : CharacterX(*token, after);
        // Where the character is drawn, when its line was analysed in another order.
        analyser.shownPlaces.Map(token->baseline, from, to);
        hit.left = std::min({hit.left, from, to});
        hit.right = std::max({hit.right, from, to});
      }
      hit.top = token->top;
      hit.bottom = token->baseline;
      page->searchMatches.push_back(hit);
    }
  }
  wrapper.SetProgress(3);
  page->searched = true;
}

}  // namespace Velmora::Tolk
