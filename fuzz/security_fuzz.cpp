// The standard security handler opening an encryption dictionary read from the input, with a
// password and a first file identifier split from the input, then deciphering the rest of
// the input; and, once opened, enciphering that rest, which must decipher to it again.
//
// Input: password length, password, identifier length, identifier, minor version, 16-bit
// length of the dictionary text, dictionary text, data.
#include <memory>

#include "fuzz/fuzzsupport.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/stringbuffer.h"

using namespace Velmora::Mosk;

namespace {

// Passwords are typed text: bytes below 32 and from 127 to 159 cannot occur (the handler
// refuses them), so the fuzzer's bytes are moved out of those ranges.
String TypedPassword(std::string_view bytes) {
  String out;
  for (const char c : bytes.substr(0, 32)) {
    const auto b = static_cast<unsigned char>(c);
    out += (b < 32 || (b >= 127 && b <= 159)) ? static_cast<char>('a' + b % 26) : c;
  }
  return out;
}

COS::ObjectPtr ParseDictionary(std::string_view text) {
  auto bytes = std::make_shared<String>(text.data(), text.size());
  COS::ObjectPtr value;
  if (bytes->empty()) return value;
  Fuzz::Tolerate([&] {
    COS::ReaderWriter reader(std::make_shared<IO::ConstStringBuffer>(bytes.get()), nullptr,
                             COS::ReaderWriter::kDefaultVersion, false);
    value = reader.ReadObject(false, true);
  });
  return value && value->IsDictionary() ? value : nullptr;
}

// The crypt filter streams use: /CF's entry named by /StmF, as the file structure picks it.
const COS::Object* StreamCryptFilter(const COS::Object& encrypt) {
  const COS::ObjectPtr filters = encrypt.GetDictionary().Get("CF");
  const COS::ObjectPtr name = encrypt.GetDictionary().Get("StmF");
  if (!filters || !filters->IsDictionary() || !name || !name->IsName()) return nullptr;
  const COS::ObjectPtr filter = filters->GetDictionary().Get(name->GetText());
  return filter && filter->IsDictionary() ? filter.get() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fuzz::StartFileLayer();
  Fuzz::InputReader in(data, size);
  const String password = TypedPassword(in.Take(in.Byte()));
  const String id0 = Fuzz::ToString(in.Take(in.Byte()));
  const std::int32_t minor = in.Byte() % 10;
  const COS::ObjectPtr encrypt = ParseDictionary(in.Take(in.U16()));
  const String payload = Fuzz::ToString(in.Rest());
  if (!encrypt) return 0;

  // The file structure hands over /V as it read it; anything but a small integer is 0.
  std::uint8_t v = 0;
  if (const COS::ObjectPtr value = encrypt->GetDictionary().Get("V"); value && value->IsNumber()) {
    std::int64_t n = 0;
    if (Fuzz::Tolerate([&] { n = value->ToInt(); }) && n >= 0 && n <= 255) v = static_cast<std::uint8_t>(n);
  }

  COS::StandardSecurityHandler handler(password);
  if (!Fuzz::Tolerate([&] { handler.OnDocumentOpen(*encrypt, minor, id0, "", v); })) return 0;

  String key;
  Fuzz::Tolerate([&] { handler.GetFileKey(key); });
  const COS::Object* filter = StreamCryptFilter(*encrypt);
  if (filter) Fuzz::Tolerate([&] { handler.GetEncryptionKey(*filter, key); });

  String text = payload;
  Fuzz::Tolerate([&] { handler.DecryptData(text, 12, 0, filter); });

  text = payload;
  if (Fuzz::Tolerate([&] { handler.EncryptData(text, 12, 0, filter); })) {
    handler.DecryptData(text, 12, 0, filter);
    Fuzz::Require(text == payload, "DecryptData(EncryptData(x)) == x");
  }
  return 0;
}
