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
// otherwise, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/startup.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

// Page-tree levels followed below the root; deeper kids are taken as damage.
constexpr int kMaxPageTreeDepth = 64;

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Quote(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Std(const String& s) { return std::string(s.data(), s.size()); }

std::unique_ptr<Sarn::Document> Open(const std::string& path, const std::string* password) {
  auto handler = [](const std::string& p) {
    return std::make_shared<COS::StandardSecurityHandler>(String(p.data(), p.size()));
  };
  if (password)
    return std::make_unique<Sarn::Document>(std::make_shared<IO::File>(path, false, true), handler(*password),
                                            nullptr, 0);
  try {
    return std::make_unique<Sarn::Document>(std::make_shared<IO::File>(path, false, true), nullptr, nullptr,
                                            0);
  } catch (const Error& e) {
    if (e.GetCode() != ERR_PDF_NO_SEC_HANDLER) throw;
  }
  return std::make_unique<Sarn::Document>(std::make_shared<IO::File>(path, false, true), handler(""), nullptr,
                                          0);
}

struct FontRef {
  int page;
  std::string resource;
  COS::ObjectPtr value;  // a reference or a direct dictionary
};

// The /Font entries of every page's resources, own or inherited, pages in tree order. Every
// node is visited once, whatever its kids say.
std::vector<FontRef> CollectFonts(COS::Document& file) {
  std::vector<FontRef> fonts;
  std::set<std::pair<std::int64_t, std::uint16_t>> visited;
  int page = 0;
  auto resolve = [&](const COS::ObjectPtr& value) -> COS::ObjectPtr {
    return value && value->IsReference() ? file.ReadIndirectObject(value) : value;
  };
  std::function<void(const COS::ObjectPtr&, const COS::ObjectPtr&, int)> walk =
      [&](const COS::ObjectPtr& reference, const COS::ObjectPtr& inherited, int depth) {
        if (!reference || !reference->IsReference() || depth > kMaxPageTreeDepth) return;
        if (!visited.insert({reference->GetObjectNumber(), reference->GetGeneration()}).second) return;
        const COS::ObjectPtr node = resolve(reference);
        if (!node || !node->IsDictionary()) return;
        COS::ObjectPtr resources = node->GetDictionary().Get("Resources");
        if (!resources) resources = inherited;
        if (const COS::ObjectPtr kids = resolve(node->GetDictionary().Get("Kids")); kids && kids->IsArray()) {
          for (const COS::ObjectPtr& kid : kids->GetArray()) walk(kid, resources, depth + 1);
          return;
        }
        ++page;
        const COS::ObjectPtr dictionary = resolve(resources);
        if (!dictionary || !dictionary->IsDictionary()) return;
        const COS::ObjectPtr fontDictionary = resolve(dictionary->GetDictionary().Get("Font"));
        if (!fontDictionary || !fontDictionary->IsDictionary()) return;
        for (const COS::DictionaryEntry& entry : fontDictionary->GetDictionary())
          fonts.push_back({page, Std(entry.GetKey()), entry.GetValue()});
      };
  const COS::ObjectPtr root = file.ReadIndirectObjectOrDefault(
      static_cast<std::int64_t>(file.GetRootNumber()), file.GetRootGeneration());
  if (root && root->IsDictionary()) walk(root->GetDictionary().Get("Pages"), nullptr, 0);
  return fonts;
}

const char* TypeName(std::int32_t type) {
  static const char* const names[] = {"Type1", "MMType1", "TrueType", "Type3", "Type0"};
  return type >= 0 && type < 5 ? names[type] : "?";
}

// Prints the fonts of one file; false when one did not build.
bool MapFile(const std::string& path, const std::string* password) {
  std::unique_ptr<Sarn::Document> document;
  std::unique_ptr<DAL::Helpers::Fonts> cache;
  std::vector<FontRef> fonts;
  try {
    document = Open(path, password);
    fonts = CollectFonts(*document->GetFileStructure());
    cache = std::make_unique<DAL::Helpers::Fonts>();
  } catch (const Error& e) {
    std::printf("ERROR %s page=0 res=- error=\"%s\"\n", path.c_str(), Quote(OneLine(e.ToString())).c_str());
    return false;
  } catch (const std::exception& e) {
    std::printf("ERROR %s page=0 res=- error=\"%s\"\n", path.c_str(), Quote(OneLine(e.what())).c_str());
    return false;
  }
  bool ok = true;
  for (const FontRef& ref : fonts) {
    std::string error;
    try {
      DAL::Helpers::FontDictionaryPtr font;
      if (ref.value && ref.value->IsReference()) {
        // The store's own handle, so that every page naming the font finds its helper.
        font = DAL::Helpers::FontDictionaryPtr(document->GetObjectPtr(ref.value));
        if (font.IsNull()) throw Error(ERR_PDF_RESOURCE_DAMAGED, "pdffontmap", __LINE__, 0, "no such object");
      } else if (ref.value && ref.value->IsDictionary()) {
        font = DAL::Helpers::FontDictionaryPtr(new Sarn::Dictionary_Font(document.get(), ref.value));
      } else {
        throw Error(ERR_PDF_RESOURCE_DAMAGED, "pdffontmap", __LINE__, 0, "the font entry is no dictionary");
      }
      const DAL::Helpers::BasicFontPtr helper = cache->CacheFont(font);
      const std::int32_t type = helper->GetFontType();
      const bool type3 = type == Sarn::Dictionary_Font::kType3;
      const bool embedded = type3 || helper->IsEmbedded();
      String base = font->BaseFont, name, installed;
      helper->GetSystemFontInfo(name, installed);
      std::printf("FONT %s page=%d res=%s base=%s type=%s emb=%s uni=%s mapped=\"%s\" path=%s\n",
                  path.c_str(), ref.page, ref.resource.c_str(), base.empty() ? "[none]" : Std(base).c_str(),
                  TypeName(type), embedded ? "yes" : "no", font->ToUnicode.IsNotNull() ? "yes" : "no",
                  Quote(Std(name)).c_str(), embedded || installed.empty() ? "-" : Std(installed).c_str());
      continue;
    } catch (const Error& e) {
      error = e.ToString();
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    } catch (const std::exception& e) {
      error = e.what();
    }
    ok = false;
    std::printf("ERROR %s page=%d res=%s error=\"%s\"\n", path.c_str(), ref.page, ref.resource.c_str(),
                Quote(OneLine(error)).c_str());
  }
  return ok;
}

}  // namespace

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
  bool ok = true;
  for (const std::string& file : files) {
    ok = MapFile(file, havePassword ? &password : nullptr) && ok;
    std::fflush(stdout);
  }
  DAL::UnInitialize();
  return ok ? 0 : 1;
}
