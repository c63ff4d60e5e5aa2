#pragma once
// What the annotation tests share: one-page files with hand-written annotation objects, the
// committed annotation fixtures, handles by Annots position, a fixed clock in a chosen time
// zone, and pikepdf run over a saved file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/dal/annotation.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/util.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Mosk::DAL::Testing {

// A one-page file: object 1 the catalog, 2 the page tree, 3 the page, then one object per
// annotation body, then the extra objects. In every body "{P}" stands for the page, "{A<i>}"
// for annotation i and "{X<i>}" for extra object i. The page's Annots lists the annotations
// in order, or is `annots` when that is given (with the same placeholders).
inline std::string AnnotationsPdf(const std::vector<std::string>& annotations,
                                  const std::vector<std::string>& extras = {},
                                  const std::string& annots = {}) {
  const auto refOf = [](std::size_t number) { return std::to_string(number) + " 0 R"; };
  const auto expand = [&](std::string body) {
    const auto replaceAll = [&body](const std::string& from, const std::string& to) {
      for (std::size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
        body.replace(at, from.size(), to);
    };
    replaceAll("{P}", refOf(3));
    // Highest numbers first, so that {A1} does not eat the start of {A10}.
    for (std::size_t i = annotations.size(); i-- > 0;)
      replaceAll("{A" + std::to_string(i) + "}", refOf(4 + i));
    for (std::size_t i = extras.size(); i-- > 0;)
      replaceAll("{X" + std::to_string(i) + "}", refOf(4 + annotations.size() + i));
    return body;
  };
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string list = "[";
  for (std::size_t i = 0; i < annotations.size(); ++i) list += " " + refOf(4 + i);
  list += " ]";
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots " +
          (annots.empty() ? list : expand(annots)) + " >>");
  for (const std::string& body : annotations) pdf.Add(expand(body));
  for (const std::string& body : extras) pdf.Add(expand(body));
  return pdf.Bytes(1);
}

// A form XObject with `content` and the given extra dictionary entries.
inline std::string FormXObject(const std::string& content, const std::string& entries = {}) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] " + entries + " /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

inline std::string AnnotUtf8(const WString& text) {
  return ToStdString(Util::U16ToU8(std::u16string_view(text)));
}

// Sets TZ for the life of the object (and the clock to `now` when it is given), putting both
// back afterwards.
class ClockAndZone {
 public:
  explicit ClockAndZone(const char* zone, std::time_t now = 0) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
    if (now != 0) AnnotationClock::SetTimeSourceForTesting([now] { return now; });
  }
  ~ClockAndZone() {
    AnnotationClock::SetTimeSourceForTesting({});
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ClockAndZone(const ClockAndZone&) = delete;
  ClockAndZone& operator=(const ClockAndZone&) = delete;

 private:
  std::string old_;
  bool hadOld_ = false;
};

class AnnotationHandleTest : public DalTest {
 protected:
  static std::filesystem::path TypedData(const std::string& name) {
    return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "typed" / name;
  }
  static bool HaveOracles() {
    return Velmora::Testing::HaveTool("qpdf") &&
           Velmora::Testing::PythonImports("import pikepdf");
  }

  // Opens `bytes` written into the scratch folder under `name`, writable.
  std::unique_ptr<Document> OpenBytes(const std::string& name, const std::string& bytes,
                                      DocumentOptions options = {}) {
    return Open(WriteScratch(name, bytes), true, {}, options);
  }
  // Opens a writable copy of `source`.
  std::unique_ptr<Document> OpenCopy(const std::filesystem::path& source, const std::string& name,
                                     const std::string& password = {}) {
    return Open(CopyToScratch(source, name), true, password);
  }

  static PageHandle FirstPage(const Document& document) { return document.GetPages().at(0); }

  // The handle of Annots entry `index` of `page`.
  static AnnotationPtr At(Page& page, std::size_t index) {
    const auto annots = page.GetDictionary()->Annots;
    return page.CreateAnnotation((*annots)[index].second);
  }
  template <class T>
  static std::shared_ptr<T> AtAs(Page& page, std::size_t index) {
    auto handle = std::dynamic_pointer_cast<T>(At(page, index));
    EXPECT_TRUE(handle) << "entry " << index << " has another class";
    return handle;
  }

  // Runs `code` with pikepdf opened over `path` as `pdf` (its first page as `page`, its Annots
  // as `annots`) and answers what it prints.
  std::string Pike(const std::filesystem::path& path, const std::string& code) {
    const std::string program =
        "import pikepdf, sys\nfrom pikepdf.models.metadata import decode_pdf_date\npdf = "
        "pikepdf.open(sys.argv[1])\npage = pdf.pages[0].obj\nannots = page.get('/Annots', "
        "[])\n" +
        code + "\n";
    const std::filesystem::path script = scratch_ / "pike.py";
    Velmora::Testing::WriteFile(script, program);
    return Velmora::Testing::RunCommand(
        "/usr/bin/python3 " + Velmora::Testing::ShellQuote(script) + " " + Velmora::Testing::ShellQuote(path),
        nullptr, Velmora::Testing::StdErr::Merge);
  }
  // Runs the Python `program` with `paths` as its arguments and answers what it prints.
  std::string RunPython(const std::string& program, const std::vector<std::filesystem::path>& paths) {
    const std::filesystem::path script = scratch_ / "program.py";
    Velmora::Testing::WriteFile(script, program);
    std::string command = "/usr/bin/python3 " + Velmora::Testing::ShellQuote(script);
    for (const std::filesystem::path& path : paths) command += " " + Velmora::Testing::ShellQuote(path);
    return Velmora::Testing::RunCommand(command, nullptr, Velmora::Testing::StdErr::Merge);
  }
  // An incremental save into the document's own file, then the whole file written anew into
  // `path` (which the document then reads from).
  static void SaveInFull(Document& document, const std::filesystem::path& path) {
    document.Save();
    document.GetCore()->GetDocument().RewriteTo(std::make_shared<IO::File>(path.string(), true, false));
  }
  // Whether qpdf --check finds nothing to warn about.
  static bool QpdfCheckClean(const std::filesystem::path& path) {
    return Velmora::Testing::ExitsWith("qpdf --check " + Velmora::Testing::ShellQuote(path) + " >/dev/null");
  }
};

}  // namespace Velmora::Mosk::DAL::Testing
