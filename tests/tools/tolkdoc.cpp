// tolkdoc: builds the conversion document of one file and prints its pages.
//
//   tolkdoc [--password P] [--classify] FILE
//
// A PDF is opened through the PDF library (with the user password given), a file ending in
// ".txt" through the text library. The document is built with analysis kind 0, or 1 with
// --classify, and printed as
//   PAGES <n> MAYNEEDOCR <0|1>
//   PAGE <n> <width> <height> <originX> <originY> <rotation>     (one line per page)
// On failure the one line "ERROR <the error's one-line text>" and exit status 1.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/document/textdocument.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/dal/startup.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "textlib/document.h"

namespace {

namespace Tolk = Velmora::Tolk;
namespace Mosk = Velmora::Mosk;

std::unique_ptr<Tolk::Document> Build(const std::string& path, const std::string* password,
                                      std::int32_t kind) {
  const Tolk::Options options;
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
    std::u16string widePath;
    Tolk::U8ToU16(path, widePath);
    auto text = std::make_shared<Velmora::Fenn::Document>(widePath, "Courier New", 4, 612, 792, false, false,
                                                          36, 36, 36, 36, 0, 10);
    return std::make_unique<Tolk::Text::Document>(options, std::move(text), kind, nullptr);
  }
  std::shared_ptr<Mosk::COS::SecurityHandler> handler;
  if (password)
    handler = std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(password->c_str()));
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                   handler, Mosk::DAL::DocumentOptions{});
  return std::make_unique<Tolk::PDF::Document>(options, std::move(pdf), kind, nullptr);
}

int Run(const std::string& path, const std::string* password, std::int32_t kind) {
  try {
    const std::unique_ptr<Tolk::Document> document = Build(path, password, kind);
    std::printf("PAGES %u MAYNEEDOCR %d\n", document->GetNumberOfPages(), document->MayNeedOCR() ? 1 : 0);
    for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
      const std::shared_ptr<Tolk::Page> page = document->GetPage(n);
      std::printf("PAGE %u %u %u %d %d %u\n", n, page->width, page->height, page->originX, page->originY,
                  page->GetPageRotation());
    }
    return 0;
  } catch (const Tolk::Error& error) {
    std::printf("ERROR %s\n", error.ToString().c_str());
  } catch (const Mosk::Error& error) {
    std::printf("ERROR %s\n", error.ToString().c_str());
  } catch (const std::exception& error) {
    std::printf("ERROR %s\n", error.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  bool havePassword = false;
  std::int32_t kind = 0;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
      havePassword = true;
    } else if (std::strcmp(argv[i], "--classify") == 0) {
      kind = 1;
    } else if (file.empty()) {
      file = argv[i];
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: tolkdoc [--password P] [--classify] FILE\n");
    return 2;
  }
  const Mosk::Error started = Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::printf("ERROR %s\n", started.ToString().c_str());
    return 1;
  }
  const int status = Run(file, havePassword ? &password : nullptr, kind);
  Mosk::DAL::UnInitialize();
  return status;
}
