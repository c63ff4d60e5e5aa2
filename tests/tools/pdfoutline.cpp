// pdfoutline: where the bookmarks and the go-to links of a PDF file lead, as the library
// resolves their destinations (named ones looked up in the document's named destinations).
//
//   pdfoutline FILE
//
// One line per outline item, depth first in order, then one per link annotation whose
// destination is in the document (a Dest, or an A of type GoTo), pages in order:
//
//   OUTLINE <depth> "<title>" <target>
//   LINK <page> <index> <target>
//
// depth counts from 1 for the items below the outline root; the title is UTF-8 in quotes with
// quotes, backslashes and line breaks escaped; page counts from 1 and index is the link's
// position in Annots. <target> is "page=<n>" for a destination that resolves to page n, "-"
// for an item with neither a destination nor a go-to action, else "error=<ERR_NAME>" (the
// library error resolving it gives, or ERR_OBJECT_NOT_FOUND for a page outside the page
// tree). A file that does not open gives "ERROR <the error's one-line text>" and status 1;
// status 2 for a usage error, else 0.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/dal/action.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/document.h"
#include "pdf/dal/link.h"
#include "pdf/dal/outline.h"
#include "pdf/dal/page.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/util.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

std::string Quoted(const Mosk::WString& text) {
  const Mosk::String utf8 = Mosk::Util::U16ToU8(text);
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ErrorTarget(const Mosk::Error& error) {
  return std::string("error=") + Mosk::GetErrorName(error.GetCode());
}

// The page a destination leads to, or the error resolving it gives.
std::string Target(const DAL::DestinationPtr& destination) {
  if (!destination) return "-";
  try {
    if (const DAL::PageHandle page = destination->GetPage()) return "page=" + std::to_string(page->GetPageNo());
    const std::int32_t number = destination->GetPageNo();
    if (number <= 0) return ErrorTarget(Mosk::Error(Mosk::ERR_OBJECT_NOT_FOUND, "pdfoutline", __LINE__));
    return "page=" + std::to_string(number);
  } catch (...) {
    return ErrorTarget(Mosk::CurrentExceptionAsError("pdfoutline", __LINE__));
  }
}

// The destination of a go-to action; empty for another action or none.
DAL::DestinationPtr GoToDestination(const DAL::ActionPtr& action) {
  if (!action || action->GetActionType() != DAL::Action::kGoTo) return nullptr;
  return static_cast<const DAL::GoToAction&>(*action).GetDestination();
}

void ListItems(const DAL::OutlinePtr& parent, int depth) {
  DAL::OutlineList kids;
  try {
    parent->GetKids(kids);
  } catch (...) {
    std::printf("OUTLINE %d - %s\n", depth, ErrorTarget(Mosk::CurrentExceptionAsError("pdfoutline", __LINE__)).c_str());
    return;
  }
  for (const DAL::OutlinePtr& item : kids) {
    std::string title;
    std::string target;
    try {
      title = Quoted(item->GetTitle());
    } catch (...) {
      title = "-";
    }
    try {
      DAL::DestinationPtr destination = item->GetDestination();
      if (!destination) destination = GoToDestination(item->GetAction());
      target = Target(destination);
    } catch (...) {
      target = ErrorTarget(Mosk::CurrentExceptionAsError("pdfoutline", __LINE__));
    }
    std::printf("OUTLINE %d %s %s\n", depth, title.c_str(), target.c_str());
    ListItems(item, depth + 1);
  }
}

DAL::DestinationPtr LinkDestination(DAL::Page& page, const DAL::AnnotationDictPtr& entry, const DAL::CorePtr& core) {
  {
    const Mosk::Sarn::Memory::AutoLockPtr pin(entry);
    const auto& link = entry->LinkPart();
    if (link.Dest_Destination.IsNotNull()) return std::make_shared<DAL::Destination>(core, link.Dest_Destination);
    if (link.Dest_Name.IsNotNull()) return std::make_shared<DAL::Destination>(link.Dest_Name, core);
    if (link.Dest_ByteString.IsNotNull()) return std::make_shared<DAL::Destination>(link.Dest_ByteString, core);
  }
  const DAL::AnnotationPtr annotation = page.CreateAnnotation(entry);
  auto* handle = dynamic_cast<DAL::Link*>(annotation.get());
  return handle == nullptr ? nullptr : GoToDestination(handle->GetAction());
}

void ListLinks(const DAL::Document& document) {
  const std::vector<DAL::PageHandle> pages = document.GetPages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    DAL::Page& page = *pages[p];
    Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Page::AnnotationArray> annots;
    try {
      annots = page.GetDictionary()->Annots;
    } catch (...) {
      continue;
    }
    if (annots.IsNull()) continue;
    for (std::size_t i = 0; i < annots->size(); ++i) {
      const DAL::AnnotationDictPtr entry = (*annots)[i].second;
      if (entry.IsNull() || entry->Subtype != Mosk::Sarn::Dictionary_Annotation::Kind::Link) continue;
      std::string target;
      try {
        const DAL::DestinationPtr destination = LinkDestination(page, entry, document.GetCore());
        if (!destination) continue;
        target = Target(destination);
      } catch (...) {
        target = ErrorTarget(Mosk::CurrentExceptionAsError("pdfoutline", __LINE__));
      }
      std::printf("LINK %zu %zu %s\n", p + 1, i, target.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pdfoutline FILE\n");
    return 2;
  }
  const Mosk::Error started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "pdfoutline: %s\n", started.ToString().c_str());
    return 1;
  }
  int status = 0;
  try {
    const DAL::Document document(std::make_shared<Mosk::IO::File>(argv[1], false, true), nullptr,
                                 DAL::DocumentOptions{});
    if (const DAL::OutlinePtr root = DAL::GetOutline(document.GetCore())) ListItems(root, 1);
    ListLinks(document);
  } catch (...) {
    std::printf("ERROR %s\n", Mosk::CurrentExceptionAsError("pdfoutline", __LINE__).ToString().c_str());
    status = 1;
  }
  std::fflush(stdout);
  DAL::UnInitialize();
  return status;
}
