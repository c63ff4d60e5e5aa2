#pragma once
// Helpers of the typed layer's file tests: a store opened on a file (with its password), the
// catalogue, text as UTF-8, a stream from a dictionary text and the qpdf option of a password.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/cos/object.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/memory.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/util.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn::Testing {

// A typed store on the file at `path`, decrypted with `password` when one is given.
inline std::unique_ptr<Document> OpenStore(const std::filesystem::path& path, const std::string& password = "",
                                           bool readOnly = true) {
  std::shared_ptr<COS::SecurityHandler> handler;
  if (!password.empty()) handler = std::make_shared<COS::StandardSecurityHandler>(password.c_str());
  return std::make_unique<Document>(std::make_shared<IO::File>(path.string(), false, readOnly), handler,
                                    nullptr, 10);
}

inline Memory::SwapablePtr<Dictionary_Catalog> CatalogOf(Document& doc) {
  return doc.GetCatalogPtr().Cast<Dictionary_Catalog>();
}

// qpdf's password option for `password` ("" when there is none).
inline std::string PasswordOption(const std::string& password) {
  return password.empty() ? std::string() : " --password=" + Velmora::Testing::ShellQuote(password);
}

// UTF-16 text as UTF-8 through the library's own converter.
inline std::string Utf8(const WString& text) {
  const Mosk::String out = Util::U16ToU8(std::u16string_view(text.data(), text.size()));
  return std::string(out.data(), out.size());
}

// UTF-16 text as UTF-8 without the library, for comparing what the library reads with what
// other tools print: pairs of surrogates join, a lone one is written as it stands.
inline std::string EncodeUtf8(const WString& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A stream with the entries of `dictionary` (text for Parse) over `data`.
inline COS::ObjectPtr MakeStream(const char* dictionary, const char* data) {
  COS::ObjectPtr stream = COS::Object::NewStream(data);
  const COS::ObjectPtr entries = Parse(dictionary);
  for (const COS::Dictionary::Entry& entry : entries->GetDictionary())
    stream->GetDictionary().Set(entry.GetKey(), entry.GetValue());
  return stream;
}

}  // namespace Velmora::Mosk::Sarn::Testing

namespace Velmora::Mosk::Sarn::Testing {

// What `command` prints, its error output merged in; its exit status in `status`.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  return Velmora::Testing::RunCommand(command, status, Velmora::Testing::StdErr::Merge);
}

// A file of the shared corpus, and one of the committed fixtures of the navigation tests.
inline std::filesystem::path Corpus(const char* name) { return std::filesystem::path(QUARLIN_CORPUS_DIR) / name; }
inline std::filesystem::path NavigationFixture(const char* name) {
  return std::filesystem::path(QUARLIN_TEST_DATA_DIR) / "navigation" / name;
}

}  // namespace Velmora::Mosk::Sarn::Testing
