#pragma once
// Font dictionaries for the font helper tests, made from PDF text in a small in-memory
// store, and the helpers made over them with one document's counter, CMap cache and
// FreeType library. "Installed" fonts are the fixture fonts or files fontconfig names.
#include <memory>
#include <string>
#include <string_view>

#include "pdf/fonts/basicfont.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace QuarlinTest {

inline const std::string kFixtureFonts = std::string(QUARLIN_TEST_DATA_DIR) + "/fonts/";
// A TrueType font with three cmap subtables: Macintosh Roman, Windows Unicode, Unicode BMP.
inline const std::string kThreeMaps = kFixtureFonts + "threemaps.ttf";

class FontKit {
 public:
  // Puts a stream with `dictionary` entries and `data` as object `objNum`.
  void PutStream(std::int64_t objNum, std::string_view data, const std::string& dictionary = "<< >>") {
    using namespace Velmora::Mosk;
    COS::ObjectPtr stream = COS::Object::NewStream(String(data));
    const COS::ObjectPtr entries = Sarn::Testing::Parse(dictionary);
    for (const auto& entry : entries->GetDictionary())
      stream->GetDictionary().Set(entry.GetKey(), entry.GetValue());
    store.Put(objNum, stream);
  }
  void Put(std::int64_t objNum, const std::string& text) { store.Put(objNum, Velmora::Mosk::Sarn::Testing::Parse(text)); }
  // The font dictionary of `text` as object `objNum`.
  Velmora::Mosk::DAL::Helpers::FontDictionaryPtr Font(const std::string& text, std::int64_t objNum = 1) {
    Put(objNum, text);
    return store.Get<Velmora::Mosk::Sarn::Dictionary_Font>(objNum);
  }
  template <class T>
  std::shared_ptr<T> Make(const Velmora::Mosk::DAL::Helpers::FontDictionaryPtr& font, const std::string& path = "",
                          const std::string& name = "Installed") {
    return std::make_shared<T>(cmaps, name, path, counter, font, library);
  }

  Velmora::Mosk::Sarn::Testing::FakeStore store;
  Velmora::Mosk::DAL::Helpers::CMapsPtr cmaps = std::make_shared<Velmora::Mosk::DAL::Helpers::CMaps>();
  Velmora::Mosk::DAL::Helpers::UseCounterPtr counter = std::make_shared<std::uint64_t>(0);
  Velmora::Mosk::FreeType::LibraryPtr library = std::make_shared<Velmora::Mosk::FreeType::Library>();
};

// One byte code as code bytes.
inline std::string Code(int byte) { return std::string(1, static_cast<char>(byte)); }

}  // namespace QuarlinTest
