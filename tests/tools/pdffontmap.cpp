// pdffontmap: the fonts of every page of PDF files, with the installed font the font mapping
// chooses for each.
//
//   pdffontmap [--password P] [--data DIR] FILE...
//
// Each file is opened with the typed-object store (with the password given, else with an
// empty one when the file needs one), and one document font cache makes the helper of every
// font of every page's resources (inherited ones included): pages in ascending order, the
// resource names of each /Font dictionary in dictionary order. One line per font:
//
// clang-format off
//   FONT <file> page=<n> res=<name> base=<BaseFont> type=<Subtype> emb=<yes|no> uni=<yes|no> mapped="<installed name>" path=<installed file or ->
//   ERROR <file> page=<n> res=<name> error="<the error's one-line text>"
// clang-format on
//
// base is the font dictionary's own BaseFont ("[none]" when it has none); emb says whether
// the helper draws from a program in the file (always for Type 3 fonts); uni whether the
// font dictionary names a ToUnicode stream (whether or not the map in it reads); path is
// "-" for fonts drawn from the file. A file that does not open, or a page tree that cannot
// be read, gives one ERROR line with page=0 and res=-. The columns are those of poppler's
// pdffonts (name, type, emb, uni), so the two can be compared. --data names the library's
// data folder (default: the build tree's). Exit status 0 when every font built, 1
// otherwise, 2 for a usage error. The listing is made in pdffontmaplist.h, which the font
// mapping tests read too.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/error.h"
#include "pdf/library/startup.h"
#include "pdffontmaplist.h"

using namespace Velmora::Mosk;

int main(int argc, char** argv) {
  std::string password;
  bool havePassword = false;
  std::string data = QUARLIN_DATA_DIR;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      password = argv[++i];
      havePassword = true;
    } else if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data = argv[++i];
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: pdffontmap [--password P] [--data DIR] FILE...\n");
    return 2;
  }
  const Error started = DAL::Initialize({data}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "pdffontmap: %s\n", started.ToString().c_str());
    return 1;
  }
  const auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  bool ok = true;
  for (const std::string& file : files) {
    ok = Velmora::Testing::PdfFontMap::MapFile(file, havePassword ? &password : nullptr, print) && ok;
    std::fflush(stdout);
  }
  DAL::UnInitialize();
  return ok ? 0 : 1;
}
