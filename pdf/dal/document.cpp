#include "pdf/dal/document.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "pdf/core/pagetree.h"
#include "pdf/dal/fieldvaluewriter.h"
#include "pdf/dal/xfadata.h"
#include "pdf/error.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/dictionarypagetreenode.h"

namespace Velmora::Mosk::DAL {

namespace {

// True when the user's monetary locale counts in US or Canadian dollars. The locale is read
// into a locale object of its own, so the process locale, which other threads may be using,
// is never touched. glibc gives the international symbol with its separator ("USD "), so
// only the three letters of the currency code are compared.
bool UsesLetterPaper() {
  const locale_t locale = newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const char* symbol = nl_langinfo_l(INT_CURR_SYMBOL, locale);
  const bool letter = symbol != nullptr && (std::strncmp(symbol, "USD", 3) == 0 || std::strncmp(symbol, "CAD", 3) == 0);
  freelocale(locale);
  return letter;
}

}  // namespace

Document::Document(IO::InputStreamPtr stream, std::shared_ptr<COS::SecurityHandler> securityHandler,
                   const DocumentOptions& options)
    : core_(std::make_shared<Core>(std::move(stream), std::move(securityHandler), options)) {
  RegisterFieldValueWriter(core_);
  // A hybrid form's XFA data follows the values written into its fields.
  core_->SetFormDataWriter(&XFAData::WriteFormData);
  if (UsesLetterPaper()) {
    defaultPageWidth_ = 612;
    defaultPageHeight_ = 792;
  }
}

Document::~Document() = default;

bool Document::Save() { return core_->Save(); }

void Document::SaveTo(IO::InputStreamPtr target) { core_->SaveTo(std::move(target)); }

std::vector<PageHandle> Document::GetPages() const {
  static constexpr const char* kFunction = "Velmora::Mosk::DAL::Document::GetPages";
  const auto catalog = core_->GetCatalog();
  if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, kFunction, __LINE__);
  const PageTreeNodePtr root = catalog->Pages;
  if (root.IsNull()) throw Error(ERR_OBJECT_NOT_FOUND, kFunction, __LINE__);
  if (root->Count == 0) throw Error(ERR_PDF_SYNTAX, kFunction, __LINE__);
  std::vector<PagePtr> dictionaries;
  CollectPageObjs(root, dictionaries);
  std::vector<PageHandle> pages;
  pages.reserve(dictionaries.size());
  for (PagePtr& page : dictionaries) pages.push_back(std::make_shared<Page>(core_, std::move(page)));
  return pages;
}

std::int32_t Document::GetPageLayout() const {
  const auto catalog = core_->GetCatalog();
  if (catalog.IsNull()) throw Error(ERR_INCONSISTENCY, "Velmora::Mosk::DAL::Document::GetPageLayout", __LINE__);
  return catalog->PageLayout;
}

std::int32_t Document::TakeSnapshot() { return core_->TakeSnapshot(); }

std::int32_t Document::Undo(bool keepForRedo) { return core_->Undo(keepForRedo); }

std::int32_t Document::Redo() { return core_->Redo(); }

}  // namespace Velmora::Mosk::DAL
