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
//   KIND <file> page=<n> index=<i> subtype=<S> <the accessors of the kind's class>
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
// class. A KIND line follows the ANNOT line of the shape, stamp, attachment, link, screen,
// movie and sound annotations: the values of their own accessors, "!<code>" for one that
// throws a library error; the media are given by their length in bytes, colours by their
// count of components in RGB, an ink's strokes by their point counts ("odd" when a stroke
// has an odd count of numbers). A file that does not open gives "ERROR <file> page=0 index=- error=...". Exit
// status 0 when every entry was read, 1 otherwise, 2 for a usage error.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/annotation.h"
#include "pdf/dal/circle.h"
#include "pdf/dal/document.h"
#include "pdf/dal/fileattachment.h"
#include "pdf/dal/ink.h"
#include "pdf/dal/line.h"
#include "pdf/dal/link.h"
#include "pdf/dal/markupannotation.h"
#include "pdf/dal/movie.h"
#include "pdf/dal/page.h"
#include "pdf/dal/polygon.h"
#include "pdf/dal/polyline.h"
#include "pdf/dal/screen.h"
#include "pdf/dal/sound.h"
#include "pdf/dal/square.h"
#include "pdf/dal/stamp.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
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

// A value, or "!" and the code of the library error that asking for it threw.
std::string Try(const std::function<std::string()>& read) {
  try {
    return read();
  } catch (const Mosk::Error& e) {
    return "!" + std::to_string(e.GetCode());
  }
}

std::string Numbers(const std::vector<double>& values, const char* separator = " ") {
  std::string out;
  for (const double v : values) out += (out.empty() ? "" : separator) + Number(v);
  return out;
}

template <class T>
std::string Pen(T& shape) {
  return " width=" + Try([&] { return Number(shape.GetLineWidth()); }) +
         " dash=" + Try([&] { return "[" + Numbers(shape.GetLineDashPattern().dashes, ",") + "]"; }) +
         " style=" + Try([&] { return std::to_string(shape.GetBorderStyle()); });
}

template <class T>
std::string Interior(T& shape) {
  return " ic=" + Try([&] { return std::to_string(shape.GetInteriorColor(30, 3).size()); });
}

template <class T>
std::string Ending(T& shape) {
  std::int32_t start = 0, end = 0;
  shape.GetLineEnding(start, end);
  return " le=" + std::to_string(start) + "," + std::to_string(end);
}

template <class T>
std::string PointCount(T& shape) {
  return " points=" + Try([&] { return std::to_string(shape.GetPoints().size()); });
}

std::string Bytes(const Mosk::String& bytes) { return std::to_string(bytes.size()); }

// The accessors of the kind's own class, for the kinds that have them; empty for the rest.
std::string DescribeKind(const DAL::AnnotationPtr& annotation) {
  if (auto* ink = dynamic_cast<DAL::Ink*>(annotation.get())) {
    std::string strokes;
    try {
      for (const auto& stroke : ink->GetLines())
        strokes += (strokes.empty() ? "" : ",") + std::to_string(stroke.size());
    } catch (const std::out_of_range&) {
      strokes = "odd";
    }
    return " strokes=[" + strokes + "]" + Pen(*ink);
  }
  if (auto* square = dynamic_cast<DAL::Square*>(annotation.get()))
    return " indent=" + Try([&] {
             const auto i = square->GetInnerIndent();
             return Numbers({i.begin(), i.end()});
           }) +
           Interior(*square) + Pen(*square);
  if (auto* circle = dynamic_cast<DAL::Circle*>(annotation.get()))
    return " indent=" + Try([&] {
             const auto i = circle->GetInnerIndent();
             return Numbers({i.begin(), i.end()});
           }) +
           Interior(*circle) + Pen(*circle);
  if (auto* line = dynamic_cast<DAL::Line*>(annotation.get())) {
    const auto l = line->GetLineCoordinates();
    return " l=" + Numbers({l.begin(), l.end()}) +
           " ll=" + Try([&] { return Number(line->GetLeaderLineLength()); }) +
           " lle=" + Try([&] { return Number(line->GetLeaderLineExtensionLength()); }) + Ending(*line) +
           Interior(*line) + Pen(*line);
  }
  if (auto* polygon = dynamic_cast<DAL::Polygon*>(annotation.get()))
    return PointCount(*polygon) + " intent=" + Try([&] { return std::to_string(polygon->GetIntent()); }) +
           Interior(*polygon) + Pen(*polygon);
  if (auto* polyline = dynamic_cast<DAL::PolyLine*>(annotation.get()))
    return PointCount(*polyline) + Ending(*polyline) + Interior(*polyline) + Pen(*polyline);
  if (auto* stamp = dynamic_cast<DAL::Stamp*>(annotation.get())) {
    return " stamp=" + Quoted(Mosk::Util::StrToWStr(stamp->GetStampName())) + " bbox=" + Try([&] {
             const auto b = stamp->GetAPBoundingBox();
             return Numbers({b.begin(), b.end()});
           }) +
           " matrix=" + Try([&] {
             double m[6];
             stamp->GetTransformationMatrix().GetValues(m);
             return Numbers({m, m + 6});
           });
  }
  if (auto* attachment = dynamic_cast<DAL::FileAttachment*>(annotation.get()))
    return " icon=" + Try([&] { return Quoted(Mosk::Util::StrToWStr(attachment->GetIcon())); }) +
           " bytes=" + Try([&] { return Bytes(attachment->GetFileStreamContent()); });
  if (auto* sound = dynamic_cast<DAL::Sound*>(annotation.get()))
    return " icon=" + Try([&] { return Quoted(Mosk::Util::StrToWStr(sound->GetIcon())); }) +
           " bytes=" + Try([&] { return Bytes(sound->GetSoundStreamContent()); }) + " encoding=" +
           Try([&] { return Quoted(Mosk::Util::U8ToU16(sound->GetSoundCompressionFormat())); });
  if (auto* movie = dynamic_cast<DAL::Movie*>(annotation.get()))
    return " bytes=" + Try([&] { return Bytes(movie->GetMovieStreamContent()); });
  const auto actionType = [](const DAL::ActionPtr& action) {
    return action ? std::to_string(action->GetActionType()) : std::string("-");
  };
  if (auto* link = dynamic_cast<DAL::Link*>(annotation.get()))
    return " action=" + Try([&] { return actionType(link->GetAction()); }) +
           " highlight=" + std::to_string(link->GetHighlightMode()) +
           " width=" + Number(link->GetBorderLineWidth()) +
           " style=" + Try([&] { return std::to_string(link->GetBorderStyle()); });
  if (auto* screen = dynamic_cast<DAL::Screen*>(annotation.get()))
    return " action=" + Try([&] { return actionType(screen->GetAction()); }) +
           " width=" + Number(screen->GetBorderLineWidth()) +
           " style=" + std::to_string(screen->GetBorderStyle()) + " dash=[" +
           Numbers(screen->GetLineDashPattern().dashes, ",") + "]";
  return {};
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
        const std::string kind = DescribeKind(annotation);
        std::printf("ANNOT %s subtype=%s%s\n", at.c_str(), subtype ? subtype : "?", line.c_str());
        if (!kind.empty())
          std::printf("KIND %s subtype=%s%s\n", at.c_str(), subtype ? subtype : "?", kind.c_str());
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
