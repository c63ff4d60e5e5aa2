#pragma once
// The listing of pdffontmap (see pdffontmap.cpp for its lines): every font of every page of a
// file made through one document font cache, one line per font. The tool prints the lines;
// the font mapping tests read them.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "pdf/fonts/fonts.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"

namespace Velmora::Testing::PdfFontMap {

namespace Mosk = ::Velmora::Mosk;

// Page-tree levels followed below the root; deeper kids are taken as damage.
constexpr int kMaxPageTreeDepth = 64;

inline std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

inline std::string Quote(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

inline std::string Std(const Mosk::String& s) { return std::string(s.data(), s.size()); }

// The file opened with the typed-object store: with `password` when one is given, else as it
// is, or with an empty password when it needs one.
inline std::unique_ptr<Mosk::Sarn::Document> OpenStore(const std::string& path, const std::string* password) {
  auto handler = [](const std::string& p) {
    return std::make_shared<Mosk::COS::StandardSecurityHandler>(Mosk::String(p.data(), p.size()));
  };
  if (password)
    return std::make_unique<Mosk::Sarn::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                  handler(*password), nullptr, 0);
  try {
    return std::make_unique<Mosk::Sarn::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                  nullptr, nullptr, 0);
  } catch (const Mosk::Error& e) {
    if (e.GetCode() != Mosk::ERR_PDF_NO_SEC_HANDLER) throw;
  }
  return std::make_unique<Mosk::Sarn::Document>(std::make_shared<Mosk::IO::File>(path, false, true),
                                                handler(""), nullptr, 0);
}

struct FontRef {
  int page;
  std::string resource;
  Mosk::COS::ObjectPtr value;  // a reference or a direct dictionary
};

// The /Font entries of every page's resources, own or inherited, pages in tree order. Every
// node is visited once, whatever its kids say.
inline std::vector<FontRef> CollectFonts(Mosk::COS::Document& file) {
  using Mosk::COS::ObjectPtr;
  std::vector<FontRef> fonts;
  std::set<std::pair<std::int64_t, std::uint16_t>> visited;
  int page = 0;
  auto resolve = [&](const ObjectPtr& value) -> ObjectPtr {
    return value && value->IsReference() ? file.ReadIndirectObject(value) : value;
  };
  std::function<void(const ObjectPtr&, const ObjectPtr&, int)> walk =
      [&](const ObjectPtr& reference, const ObjectPtr& inherited, int depth) {
        if (!reference || !reference->IsReference() || depth > kMaxPageTreeDepth) return;
        if (!visited.insert({reference->GetObjectNumber(), reference->GetGeneration()}).second) return;
        const ObjectPtr node = resolve(reference);
        if (!node || !node->IsDictionary()) return;
        ObjectPtr resources = node->GetDictionary().Get("Resources");
        if (!resources) resources = inherited;
        if (const ObjectPtr kids = resolve(node->GetDictionary().Get("Kids")); kids && kids->IsArray()) {
          for (const ObjectPtr& kid : kids->GetArray()) walk(kid, resources, depth + 1);
          return;
        }
        ++page;
        const ObjectPtr dictionary = resolve(resources);
        if (!dictionary || !dictionary->IsDictionary()) return;
        const ObjectPtr fontDictionary = resolve(dictionary->GetDictionary().Get("Font"));
        if (!fontDictionary || !fontDictionary->IsDictionary()) return;
        for (const Mosk::COS::DictionaryEntry& entry : fontDictionary->GetDictionary())
          fonts.push_back({page, Std(entry.GetKey()), entry.GetValue()});
      };
  const ObjectPtr root = file.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(file.GetRootNumber()),
                                                          file.GetRootGeneration());
  if (root && root->IsDictionary()) walk(root->GetDictionary().Get("Pages"), nullptr, 0);
  return fonts;
}

inline const char* TypeName(std::int32_t type) {
  static const char* const names[] = {"Type1", "MMType1", "TrueType", "Type3", "Type0"};
  return type >= 0 && type < 5 ? names[type] : "?";
}

inline std::string ErrorLine(const std::string& path, int page, const std::string& resource,
                             const std::string& error) {
  return "ERROR " + path + " page=" + std::to_string(page) + " res=" + resource + " error=\"" +
         Quote(OneLine(error)) + "\"";
}

// Gives `line` each line of the listing of one file, without its line break, as it is made;
// false when a font did not build or the file did not open (`password` as for OpenStore).
inline bool MapFile(const std::string& path, const std::string* password,
                    const std::function<void(const std::string&)>& line) {
  namespace Helpers = Mosk::DAL::Helpers;
  using Mosk::Error;
  std::unique_ptr<Mosk::Sarn::Document> document;
  std::unique_ptr<Helpers::Fonts> cache;
  std::vector<FontRef> fonts;
  try {
    document = OpenStore(path, password);
    fonts = CollectFonts(*document->GetFileStructure());
    cache = std::make_unique<Helpers::Fonts>();
  } catch (const Error& e) {
    line(ErrorLine(path, 0, "-", e.ToString()));
    return false;
  } catch (const std::exception& e) {
    line(ErrorLine(path, 0, "-", e.what()));
    return false;
  }
  bool ok = true;
  for (const FontRef& ref : fonts) {
    std::string error;
    try {
      Helpers::FontDictionaryPtr font;
      if (ref.value && ref.value->IsReference()) {
        // The store's own handle, so that every page naming the font finds its helper.
        font = Helpers::FontDictionaryPtr(document->GetObjectPtr(ref.value));
        if (font.IsNull())
          throw Error(Mosk::ERR_PDF_RESOURCE_DAMAGED, "pdffontmap", __LINE__, 0, "no such object");
      } else if (ref.value && ref.value->IsDictionary()) {
        font = Helpers::FontDictionaryPtr(new Mosk::Sarn::Dictionary_Font(document.get(), ref.value));
      } else {
        throw Error(Mosk::ERR_PDF_RESOURCE_DAMAGED, "pdffontmap", __LINE__, 0,
                    "the font entry is no dictionary");
      }
      const Helpers::BasicFontPtr helper = cache->CacheFont(font);
      const std::int32_t type = helper->GetFontType();
      const bool embedded = type == Mosk::Sarn::Dictionary_Font::kType3 || helper->IsEmbedded();
      Mosk::String base = font->BaseFont, name, installed;
      helper->GetSystemFontInfo(name, installed);
      line("FONT " + path + " page=" + std::to_string(ref.page) + " res=" + ref.resource +
           " base=" + (base.empty() ? std::string("[none]") : Std(base)) + " type=" + TypeName(type) +
           " emb=" + (embedded ? "yes" : "no") + " uni=" + (font->ToUnicode.IsNotNull() ? "yes" : "no") +
           " mapped=\"" + Quote(Std(name)) +
           "\" path=" + (embedded || installed.empty() ? std::string("-") : Std(installed)));
      continue;
    } catch (const Error& e) {
      error = e.ToString();
    } catch (const std::bad_alloc&) {
      error = "out of memory";
    } catch (const std::exception& e) {
      error = e.what();
    }
    ok = false;
    line(ErrorLine(path, ref.page, ref.resource, error));
  }
  return ok;
}

}  // namespace Velmora::Testing::PdfFontMap
