// pdfannots: the annotations of every page of PDF files, as the library's annotation handles
// read them.
//
//   pdfannots [--password P] FILE...
//
// One line per Annots entry that holds an annotation (widgets are passed over), pages in
// order, the entry's handle made by Page::CreateAnnotation:
//
// clang-format off
//   ANNOT <file> page=<n> index=<i> subtype=<S> rect=<x1> <y1> <x2> <y2> name="<NM>" contents="<Contents>" title="<T>" opacity=<CA> color=<C> flags=<F> irt=<index> rt=<R|Group> state=<code> replies=<indexes> group=<indexes>
//   NOCLASS <file> page=<n> index=<i> subtype=<S>
//   ERROR <file> page=<n> index=<i> error="<the error's one-line text>"
// clang-format on
//
// Without --password an encrypted file is opened with the empty password. Pages count from 1, indexes are
// positions in Annots (widgets counted). Texts are UTF-8 in quotes, with quotes, backslashes and line breaks
// escaped; a pop-up's contents are its parent's. Numbers are written in their shortest form (integers without
// a point). color lists the numbers of C, "-" when there are none; flags is the sum of the ten annotation
// flags set; irt is the Annots index of the annotation IRT names, "-" without one; title,
// opacity, irt and rt are those of markup annotations ("", "-" for the others); state is
// GetAnnotationState, "-" without state; replies and group are the indexes of GetReplays
// and GetGroup joined by commas, "-" when empty. NOCLASS marks the four subtypes without
// class. A file that does not open gives "ERROR <file> page=0 index=- error=...". Exit status
// 0 when every entry was read, 1 otherwise, 2 for a usage error.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/document.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/page.h"
#include "pdf/dal/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/util.h"

namespace {

namespace Mosk = Velmora::Mosk;
namespace DAL = Velmora::Mosk::DAL;

std::string Number(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Quoted(const Mosk::WString& text) {
  const Mosk::String utf8 = Mosk::Util::U16ToU8(text);
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string Indexes(DAL::Page& page, const DAL::AnnotationList& list) {
  if (list.empty()) return "-";
  std::string out;
  for (const DAL::AnnotationPtr& annotation : list) {
    if (!out.empty()) out += ",";
    out += std::to_string(page.GetAnnotationIndex(annotation));
  }
  return out;
}

std::string Describe(DAL::Page& page, const DAL::AnnotationPtr& annotation) {
  std::string line;
  const auto rect = annotation->GetCoordinates();
  line += " rect=" + Number(rect[0]) + " " + Number(rect[1]) + " " + Number(rect[2]) + " " + Number(rect[3]);
  line += " name=" + Quoted(annotation->GetName());
  line += " contents=" + Quoted(annotation->GetContents());
  auto* markup = dynamic_cast<DAL::MarkupAnnotation*>(annotation.get());
  line += " title=" + (markup ? Quoted(markup->GetTitle()) : std::string("\"\""));
  line += " opacity=" + (markup ? Number(markup->GetOpacity()) : std::string("-"));
  std::string color;
  {
    const Mosk::Sarn::Memory::AutoLockPtr pin(annotation->GetDictionary());
    for (const double c : annotation->GetDictionary()->C) color += (color.empty() ? "" : " ") + Number(c);
  }
  // The stored numbers are listed; GetColor is still asked, so that a C it refuses reports.
  annotation->GetColor(30, 3);
  line += " color=" + (color.empty() ? std::string("-") : color);
  std::uint32_t flags = 0;
  for (std::uint32_t flag = 1; flag <= DAL::Annotation::FLAG_LOCKED_CONTENTS; flag <<= 1)
    if (annotation->GetFlag(flag)) flags |= flag;
  line += " flags=" + std::to_string(flags);
  std::string irt = "-";
  std::string rt = "-";
  if (markup) {
    if (const DAL::AnnotationPtr related = markup->GetRelatedTo()) {
      try {
        irt = std::to_string(page.GetAnnotationIndex(related));
      } catch (const Mosk::Error& e) {
        if (e.GetCode() != Mosk::ERR_OBJECT_NOT_FOUND) throw;
      }
    }
    rt = markup->GetRelationType() == 0 ? "R" : "Group";
  }
  line += " irt=" + irt + " rt=" + rt;
  std::string state = "-";
  try {
    state = std::to_string(annotation->GetAnnotationState());
  } catch (const Mosk::Error& e) {
    if (e.GetCode() != Mosk::ERR_NOT_INITIALIZED) throw;
  }
  line += " state=" + state;
  line += " replies=" + Indexes(page, annotation->GetReplays());
  line += " group=" + Indexes(page, annotation->GetGroup());
  return line;
}

std::string ErrorText(const Mosk::Error& error) {
  std::string text = error.ToString();
  for (char& c : text)
    if (c == '"' || c == '\n') c = '\'';
  return text;
}

bool ListFile(const std::string& file, const std::string* password) {
  bool ok = true;
  std::unique_ptr<DAL::Document> document;
  std::vector<DAL::PageHandle> pages;
  try {
    // Without --password, an encrypted file is tried with the empty user password.
    const auto handler =
        std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(password ? password->c_str() : ""));
    document = std::make_unique<DAL::Document>(std::make_shared<Mosk::IO::File>(file, false, true), handler,
                                               DAL::DocumentOptions{});
    pages = document->GetPages();
  } catch (...) {
    const Mosk::Error error = Mosk::CurrentExceptionAsError("pdfannots", __LINE__);
    std::printf("ERROR %s page=0 index=- error=\"%s\"\n", file.c_str(), ErrorText(error).c_str());
    return false;
  }
  for (std::size_t p = 0; p < pages.size(); ++p) {
    DAL::Page& page = *pages[p];
    const std::string where = file + " page=" + std::to_string(p + 1);
    Mosk::Sarn::SwapablePtr<Mosk::Sarn::Dictionary_Page::AnnotationArray> annots;
    try {
      annots = page.GetDictionary()->Annots;
    } catch (...) {
      const Mosk::Error error = Mosk::CurrentExceptionAsError("pdfannots", __LINE__);
      std::printf("ERROR %s index=- error=\"%s\"\n", where.c_str(), ErrorText(error).c_str());
      ok = false;
      continue;
    }
    if (annots.IsNull()) continue;
    for (std::size_t i = 0; i < annots->size(); ++i) {
      const DAL::AnnotationDictPtr entry = (*annots)[i].second;
      if (entry.IsNull()) continue;
      const std::string at = where + " index=" + std::to_string(i);
      try {
        const DAL::AnnotationPtr annotation = page.CreateAnnotation(entry);
        const char* subtype = Mosk::Sarn::Dictionary_Annotation::SubtypeName(entry->Subtype);
        if (!annotation) {
          std::printf("NOCLASS %s subtype=%s\n", at.c_str(), subtype ? subtype : "?");
          continue;
        }
        const std::string line = Describe(page, annotation);
        std::printf("ANNOT %s subtype=%s%s\n", at.c_str(), subtype ? subtype : "?", line.c_str());
      } catch (...) {
        const Mosk::Error error = Mosk::CurrentExceptionAsError("pdfannots", __LINE__);
        std::printf("ERROR %s error=\"%s\"\n", at.c_str(), ErrorText(error).c_str());
        ok = false;
      }
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  bool havePassword = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
      havePassword = true;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: pdfannots [--password P] FILE...\n");
    return 2;
  }
  const Mosk::Error started = DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "pdfannots: %s\n", started.ToString().c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string& file : files) {
    ok = ListFile(file, havePassword ? &password : nullptr) && ok;
    std::fflush(stdout);
  }
  DAL::UnInitialize();
  return ok ? 0 : 1;
}
