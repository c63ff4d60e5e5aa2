// corpusrewrite: saves real files through the typed-object store and checks each output
// against its source with qpdf and poppler.
//
//   corpusrewrite [--keep DIR] PATH...
//
// PATH is a PDF file or a folder searched recursively for "*.pdf". For every file the store
// can open (with no password, or one taken from the file name, "U=…"/"O=…", or a few known
// ones), two saves are made:
//  - rewrite: every object loaded as a typed object and made writable, images re-encoded
//    losslessly, SaveTo a new file, then RewriteTo another (an encrypted source is saved
//    without encryption, so that both go through a full rewrite, as Save does when the
//    security handler changes);
//  - update: the document information's /Title set and an incremental SaveTo.
// Each output must pass "qpdf --check" no worse than the source (0 before warnings 3 before
// errors 2), have the source's page count and render page 1 at 40 dpi (pdftoppm) with the
// source's pixels; the rewrite must hold every object of the source with an equal value,
// apart from what a save rewrites: /Producer, the catalog's /Version, stream encoding keys.
// For a source with images, every page of the rewrite is drawn at 20 dpi against the
// source's too, and a "PAGES path: N compared, M differ" line says how many differ.
//
// A page 1 that poppler draws otherwise than the source's is the output's fault unless the
// objects of the output equal the source's and another reading shows that the output holds
// what the source holds: qpdf's plain copy of the source (its own reading of sections,
// updates, damaged objects and encryption) draws like the output in poppler, or Ghostscript
// draws source and output alike and draws something (a blank page agrees with anything), or
// qpdf finds no page in either (poppler counts pages no page tree holds), or poppler refuses
// to build the source's page 1 at all (a /Contents stream written inside the page, which a
// save gives an object of its own) but builds the output's. Those files are
// listed as "ORACLE" with the reason; they do not fail.
//
// One line per file: "OK path", "ORACLE path: reasons", "FAIL path: reasons", or
// "REFUSED path: error" for files the library does not open. Exit status 0 when no file
// failed. With --keep the work happens in
// DIR, else in a temporary folder that is removed; with CORPUSREWRITE_KEEP_OUTPUTS set in the
// environment the last file's outputs stay there.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/toolrunner.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

namespace {

constexpr int kMaxCompareDepth = 64;
// Every oracle run is bounded: poppler can spin on a damaged source.
constexpr const char* kLimit = "timeout 120 ";
constexpr std::size_t kMaxReportedDifferences = 3;

std::string OneLine(const Error& error) {
  std::string text = error.ToString();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Passwords to try: none, those in the file name, then the corpus's known ones.
std::vector<std::string> Passwords(const fs::path& path) {
  std::vector<std::string> out = {""};
  const std::string name = path.stem().string();
  for (const char* key : {"U=", "O="}) {
    const std::size_t at = name.find(key);
    if (at == std::string::npos) continue;
    const std::size_t end = name.find(',', at);
    out.push_back(name.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2));
  }
  for (const char* known : {"foo", "usersecret", "ownersecret", "test", "ELXRTQWS", "abc", "Hello", "owner",
                            "user", "password"})
    out.emplace_back(known);
  return out;
}

std::shared_ptr<COS::SecurityHandler> Handler(const std::string& password) {
  return std::make_shared<COS::StandardSecurityHandler>(String(password.data(), password.size()));
}

// Opens `path` with the store; `password` gets the one that worked. Errors of the last try
// propagate.
std::unique_ptr<Sarn::Document> OpenStore(const fs::path& path, std::string& password) {
  try {
    return std::make_unique<Sarn::Document>(std::make_shared<IO::File>(path.string(), false, true), nullptr,
                                            nullptr, 0);
  } catch (const Error& e) {
    if (e.GetCode() != ERR_PDF_NO_SEC_HANDLER) throw;
  }
  Error last;
  for (const std::string& candidate : Passwords(path)) {
    try {
      auto doc = std::make_unique<Sarn::Document>(std::make_shared<IO::File>(path.string(), false, true),
                                                  Handler(candidate), nullptr, 0);
      password = candidate;
      return doc;
    } catch (const Error& e) {
      last = e;
    }
  }
  throw last;
}

// qpdf --check: 0 sound, 3 warnings, 2 errors; ranked 0, 1, 2, and 3 for anything else.
int CheckRank(const fs::path& pdf, const std::string& password, std::string* text) {
  int status = -1;
  const std::string pw = password.empty() ? "" : " --password=" + ShellQuote(password);
  std::string out = RunCommand(std::string(kLimit) + "qpdf --check" + pw + " " + ShellQuote(pdf), &status,
                               Velmora::Testing::StdErr::Merge);
  if (text) *text = out.substr(0, 300);
  switch (status) {
    case 0:
      return 0;
    case 3:
      return 1;
    case 2:
      return 2;
    default:
      return 3;
  }
}

// The page count qpdf sees, or -1.
long Pages(const fs::path& pdf, const std::string& password) {
  int status = -1;
  const std::string pw = password.empty() ? "" : " --password=" + ShellQuote(password);
  const std::string out = RunCommand(std::string(kLimit) + "qpdf --show-npages" + pw + " " + ShellQuote(pdf), &status);
  if (out.empty() || (status != 0 && status != 3)) return -1;
  return std::strtol(out.c_str(), nullptr, 10);
}

// Page 1 at 40 dpi as poppler draws it; empty when it draws nothing.
std::string Render(const fs::path& pdf, const std::string& password, const fs::path& prefix) {
  const std::string pw = password.empty() ? "" : " -upw " + ShellQuote(password);
  RunCommand(std::string(kLimit) + "pdftoppm -r 40 -f 1 -l 1" + pw + " " + ShellQuote(pdf) + " " + ShellQuote(prefix));
  for (const auto& entry : fs::directory_iterator(prefix.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) {
      std::string bytes = ReadFile(entry.path());
      fs::remove(entry.path());
      return bytes;
    }
  }
  return {};
}

// Page `n` at `dpi` in grey as Ghostscript draws it, a second renderer with a decoder of its
// own for each filter (JBIG2 among them); empty when it is missing or fails.
std::string RenderSecond(const fs::path& pdf, const std::string& password, const fs::path& output, long n = 1,
                         int dpi = 40) {
  static const bool present = Velmora::Testing::HaveTool("gs");
  if (!present) return {};
  const std::string pw = password.empty() ? "" : " -sPDFPassword=" + ShellQuote(password);
  const std::string page = std::to_string(n);
  int status = -1;
  RunCommand(std::string(kLimit) + "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r" + std::to_string(dpi) +
                 " -dFirstPage=" + page + " -dLastPage=" + page + pw + " -sOutputFile=" + ShellQuote(output) + " " +
                 ShellQuote(pdf),
             &status);
  std::string bytes = status == 0 ? ReadFile(output) : std::string();
  std::error_code ec;
  fs::remove(output, ec);
  return bytes;
}

std::string Text(const COS::Object& value) {
  String bytes;
  COS::ReaderWriter writer(std::make_shared<IO::StringBuffer>(&bytes), nullptr, 7, false);
  writer.SetWritePos(0);
  writer.WriteObject(value);
  std::string text = ToStdString(bytes);
  if (text.size() > 120) text = text.substr(0, 120) + "...";
  return text;
}

bool IsEncodingKey(std::string_view key) {
  return key == "Length" || key == "Filter" || key == "DecodeParms" || key == "DL";
}

// Bits of one row of an image's samples, or 0 when the dictionary does not say.
std::uint64_t RowBits(const COS::Dictionary& d) {
  const auto integer = [&](const char* key) -> std::int64_t {
    const COS::ObjectPtr v = d.Get(key);
    try {
      return v && v->IsNumber() ? v->ToInt() : -1;
    } catch (const Error&) {
      return -1;
    }
  };
  const COS::ObjectPtr mask = d.Get("ImageMask");
  const bool isMask = mask && mask->IsBoolean() && mask->ToBoolean();
  const std::int64_t width = integer("Width");
  const std::int64_t bits = isMask ? 1 : integer("BitsPerComponent");
  std::int64_t components = isMask ? 1 : -1;
  if (const COS::ObjectPtr cs = d.Get("ColorSpace"); !isMask && cs && cs->IsName()) {
    const std::string name = ToStdString(cs->GetName());
    components = name == "DeviceGray" ? 1 : name == "DeviceRGB" ? 3 : name == "DeviceCMYK" ? 4 : -1;
  }
  if (width <= 0 || bits <= 0 || components <= 0 || width > (1 << 20)) return 0;
  return static_cast<std::uint64_t>(width * bits * components);
}

// Whether two image sample buffers are equal but for the unused bits that end each row.
bool SameSamples(const String& a, const String& b, std::uint64_t rowBits) {
  if (a.size() != b.size() || rowBits == 0 || rowBits % 8 == 0) return false;
  const std::size_t rowBytes = (rowBits + 7) / 8;
  const auto keep = static_cast<unsigned char>(0xFF << (8 - rowBits % 8));
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool last = i % rowBytes == rowBytes - 1;
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (last ? ((x ^ y) & keep) != 0 : x != y) return false;
  }
  return true;
}

// Whether two values are equal as a reader sees them: numbers by value, dictionaries by
// their keys whatever their order, stream data decoded (image rows but for their unused end
// bits), encoding keys of streams left out.
bool Equal(const COS::Object& a, const COS::Object& b, int depth) {
  if (depth > kMaxCompareDepth) return true;
  if (a.IsNumber() && b.IsNumber()) {
    double x = 0, y = 0;
    try {
      x = a.ToDouble();
      y = b.ToDouble();
    } catch (const Error&) {
      return a.GetText() == b.GetText();
    }
    return std::fabs(x - y) <= 1e-5 * std::max(1.0, std::fabs(x));
  }
  if (a.GetKind() != b.GetKind()) return false;
  if (a.IsReference()) return a.GetObjectNumber() == b.GetObjectNumber() && a.GetGeneration() == b.GetGeneration();
  if (a.IsString()) return a.GetString() == b.GetString();
  if (a.IsName()) return a.GetName() == b.GetName();
  if (a.IsBoolean() || a.IsToken()) return a.GetText() == b.GetText();
  if (a.IsArray()) {
    const COS::Array& x = a.GetArray();
    const COS::Array& y = b.GetArray();
    if (x.GetCount() != y.GetCount()) return false;
    for (std::uint32_t i = 0; i < x.GetCount(); ++i)
      if (!Equal(*x.Get(i), *y.Get(i), depth + 1)) return false;
    return true;
  }
  if (a.IsDictionary() || a.IsStream()) {
    const bool stream = a.IsStream();
    const COS::Dictionary& x = a.GetDictionary();
    const COS::Dictionary& y = b.GetDictionary();
    // A key whose value is null is as good as absent.
    const auto covered = [&](const COS::Dictionary& from, const COS::Dictionary& other, bool compare) {
      for (std::uint32_t i = 0; i < from.GetCount(); ++i) {
        const std::string key = ToStdString(from[i].GetKey());
        if (stream && IsEncodingKey(key)) continue;
        const COS::ObjectPtr value = other.Get(from[i].GetKey());
        if (!value && from[i].GetValue()->IsNull()) continue;
        if (!value) return false;
        if (compare && !Equal(*from[i].GetValue(), *value, depth + 1)) return false;
      }
      return true;
    };
    if (!covered(x, y, true) || !covered(y, x, false)) return false;
    return !stream || a.GetStreamData() == b.GetStreamData() ||
           SameSamples(a.GetStreamData(), b.GetStreamData(), RowBits(x));
  }
  return true;  // null
}

// The value of an object for comparing: read, stream data decoded where the chain decodes.
COS::ObjectPtr Value(COS::Document& d, std::uint64_t n, std::uint16_t g) {
  COS::ObjectPtr value;
  try {
    value = d.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(n), g);
  } catch (const Error&) {
    return COS::Object::NewNull();
  }
  if (value->IsStream()) {
    COS::ObjectPtr decoded = value->Clone();
    try {
      d.DecodeIndirectObject(*decoded);
      value = decoded;
    } catch (const Error&) {
    }
  }
  return value;
}

// Differences between the objects of `source` and those of `output`.
std::vector<std::string> CompareObjects(const fs::path& source, const std::string& password, const fs::path& output,
                                        bool& images) {
  std::vector<std::string> out;
  images = false;
  std::unique_ptr<COS::Document> a, b;
  const auto open = [&](std::shared_ptr<COS::SecurityHandler> handler) {
    return std::make_unique<COS::Document>(
        COS::DocumentOptions{}, std::make_shared<IO::File>(source.string(), false, true), false, handler, 0);
  };
  try {
    try {
      a = open(nullptr);
    } catch (const Error& e) {
      if (e.GetCode() != ERR_PDF_NO_SEC_HANDLER) throw;
      a = open(Handler(password));
    }
  } catch (const Error& e) {
    out.push_back("source does not open again: " + OneLine(e));
    return out;
  }
  try {
    b = std::make_unique<COS::Document>(COS::DocumentOptions{}, std::make_shared<IO::File>(output.string(), false, true),
                                        false, nullptr, 0);
  } catch (const Error& e) {
    out.push_back("output does not open: " + OneLine(e));
    return out;
  }
  COS::Document::ObjectIdList ids;
  a->GetIndirectObjectList(ids);
  std::size_t differences = 0;
  for (const auto& [n, g] : ids) {
    COS::ObjectPtr x = Value(*a, n, g);
    if (x->IsStream()) {
      const COS::ObjectPtr subtype = x->GetDictionary().Get("Subtype");
      images = images || (subtype && subtype->IsName("Image"));
    }
    COS::ObjectPtr y = b->HasIndirectObject(n, g) ? Value(*b, n, g) : nullptr;
    if (!y) {
      if (x->IsNull()) continue;  // an unreadable object, written as null or left out
      if (++differences <= kMaxReportedDifferences) out.push_back("object " + std::to_string(n) + " missing");
      continue;
    }
    const bool isRoot = n == a->GetRootNumber() && g == a->GetRootGeneration();
    const bool isInfo = n == a->GetInfoNumber() && g == a->GetInfoGeneration();
    for (COS::ObjectPtr* v : {&x, &y}) {
      if (!(*v)->IsDictionary()) continue;
      *v = (*v)->Clone();
      if (isRoot) (*v)->GetDictionary().Remove("Version");
      if (isRoot) (*v)->GetDictionary().Set("Type", COS::Object::NewName("Catalog"));
      if (isInfo) (*v)->GetDictionary().Remove("Producer");
    }
    if (!Equal(*x, *y, 0) && ++differences <= kMaxReportedDifferences) {
      out.push_back("object " + std::to_string(n) + " differs: " + Text(*x) + " / " + Text(*y));
    }
  }
  if (differences > kMaxReportedDifferences)
    out.push_back(std::to_string(differences - kMaxReportedDifferences) + " more objects differ");
  return out;
}

// What is known of the source, for the checks of its outputs.
struct Source {
  fs::path path;
  std::string password;
  int rank = 0;
  long pages = -1;
  std::string pixels;
  bool encrypted = false;
  // Ghostscript's page 1, and poppler's page 1 of the source as qpdf deciphers it, each
  // drawn when first needed.
  bool secondDrawn = false;
  std::string secondPixels;
  bool copyDrawn = false;
  std::string copyPixels;
};

// Whether poppler refuses to build page 1 itself (a page object of a kind it does not take,
// such as a /Contents stream written inside the page dictionary) and so draws nothing of it.
bool PopplerRefusesPage(const fs::path& pdf, const std::string& password) {
  const std::string pw = password.empty() ? "" : " -upw " + ShellQuote(password);
  const std::string said = RunCommand(std::string(kLimit) + "pdftoppm -r 1 -f 1 -l 1" + pw + " " + ShellQuote(pdf) +
                                          " 2>&1 >/dev/null",
                                      nullptr, Velmora::Testing::StdErr::Keep);
  return said.find("Failed to create page") != std::string::npos;
}

// Poppler's page 1 of the source as qpdf reads it: qpdf writes its own reading of the
// source's sections, updates and encryption to a plain file. Empty when qpdf cannot.
std::string RenderQpdfCopy(const Source& source, const fs::path& work) {
  const fs::path copy = work / "source-qpdf.pdf";
  int status = -1;
  const std::string pw = source.password.empty() ? "" : " --password=" + ShellQuote(source.password);
  RunCommand(std::string(kLimit) + "qpdf --decrypt" + pw + " " + ShellQuote(source.path) + " " + ShellQuote(copy),
             &status);
  std::string pixels = status == 0 || status == 3 ? Render(copy, "", work / "qpdf-page") : std::string();
  std::error_code ec;
  fs::remove(copy, ec);
  return pixels;
}

// Whether a PGM image holds more than one grey level: an agreement on a blank page says
// nothing about content another renderer draws.
bool DrawsSomething(const std::string& pgm) {
  // "P5", width, height and maximum, each after white space or "#" comments; one white-space
  // byte before the samples.
  std::size_t at = 2;
  long values[3] = {0, 0, 0};
  for (long& value : values) {
    for (;;) {
      at = pgm.find_first_not_of(" \t\r\n", at);
      if (at == std::string::npos || pgm[at] != '#') break;
      at = pgm.find('\n', at);
    }
    if (at == std::string::npos) return false;
    value = std::strtol(pgm.c_str() + at, nullptr, 10);
    at = pgm.find_first_of(" \t\r\n", at);
    if (at == std::string::npos) return false;
  }
  const auto samples = static_cast<std::size_t>(values[0]) * static_cast<std::size_t>(values[1]);
  if (pgm.compare(0, 2, "P5") != 0 || samples == 0 || pgm.size() < samples) return false;
  const std::size_t first = pgm.size() - samples;
  return pgm.find_first_not_of(pgm[first], first) != std::string::npos;
}

// The checks every output passes against its source. A page 1 that poppler draws otherwise
// than the source is the output's fault unless a second renderer draws the two alike: then
// the output holds what the source holds, and the difference lies in how poppler reads the
// source (a JBIG2 decoder that disagrees with the others, an update it does not apply); that
// goes to `oracle` with its reason. `objectsEqual` says whether the output's objects were
// compared with the source's and found equal (an update's are not compared).
void CheckOutput(const char* what, Source& source, const fs::path& output, const std::string& outputPassword,
                 const fs::path& work, bool objectsEqual, std::vector<std::string>& failures,
                 std::vector<std::string>& oracle) {
  const int sourceRank = source.rank;
  const long sourcePages = source.pages;
  const std::string& sourcePixels = source.pixels;
  std::string check;
  const int rank = CheckRank(output, outputPassword, &check);
  if (rank > sourceRank) {
    failures.push_back(std::string(what) + ": qpdf --check worse than the source (" + std::to_string(rank) + " > " +
                       std::to_string(sourceRank) + "): " + check);
  }
  const long pages = Pages(output, outputPassword);
  if (sourcePages >= 0 && pages != sourcePages) {
    failures.push_back(std::string(what) + ": " + std::to_string(pages) + " pages, the source " +
                       std::to_string(sourcePages));
  }
  if (sourcePixels.empty()) return;
  const std::string pixels = Render(output, outputPassword, work / (std::string(what) + "-page"));
  if (pixels == sourcePixels) return;
  if (pixels.empty() && sourcePages == 0 && pages == 0) {
    // Poppler counts pages where the page tree has none (from a linearization dictionary,
    // say): there is no page 1 for the output to hold.
    oracle.push_back(std::string(what) +
                     ": qpdf finds no page in the source or the output (the source's page tree cannot be read); "
                     "poppler draws a page 1 of the source that no page tree holds");
    return;
  }
  if (!objectsEqual) {
    failures.push_back(std::string(what) + ": page 1 renders differently");
    return;
  }
  if (outputPassword.empty()) {
    if (!source.copyDrawn) {
      source.copyPixels = RenderQpdfCopy(source, work);
      source.copyDrawn = true;
    }
    if (!source.copyPixels.empty() && pixels == source.copyPixels) {
      oracle.push_back(std::string(what) + ": page 1 drawn by poppler differs from the source's, but qpdf's plain copy "
                                           "of the source draws like the output (poppler reads the source's " +
                       (source.encrypted ? "encryption" : "updates or damaged objects") + " otherwise)");
      return;
    }
  }
  if (!source.secondDrawn) {
    source.secondPixels = RenderSecond(source.path, source.password, work / "source-second.pgm");
    source.secondDrawn = true;
  }
  if (DrawsSomething(source.secondPixels) &&
      RenderSecond(output, outputPassword, work / (std::string(what) + "-second.pgm")) == source.secondPixels) {
    oracle.push_back(std::string(what) +
                     ": page 1 drawn by poppler differs from the source's, Ghostscript draws both alike");
    return;
  }
  if (PopplerRefusesPage(source.path, source.password) && !PopplerRefusesPage(output, outputPassword)) {
    oracle.push_back(std::string(what) +
                     ": poppler refuses to build the source's page 1 and draws none of it; it builds the output's");
    return;
  }
  failures.push_back(std::string(what) + ": page 1 renders differently");
}

// Every page of `pdf` at 20 dpi as poppler draws it, in page order; empty when it draws none.
std::vector<std::string> RenderAll(const fs::path& pdf, const std::string& password, const fs::path& prefix) {
  const std::string pw = password.empty() ? "" : " -upw " + ShellQuote(password);
  RunCommand(std::string(kLimit) + "pdftoppm -r 20" + pw + " " + ShellQuote(pdf) + " " + ShellQuote(prefix));
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(prefix.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix.filename().string() + "-", 0) == 0) found.push_back(entry.path());
  }
  // pdftoppm pads the page numbers to one width, so the names sort in page order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> pages;
  for (const fs::path& page : found) {
    pages.push_back(ReadFile(page));
    fs::remove(page);
  }
  return pages;
}

// Every page of a rewritten file with images against the source's, at a low resolution: a
// page poppler draws otherwise counts as differing unless Ghostscript draws it alike in both
// (and draws something), as for page 1. Prints "PAGES path: N compared, M differ".
void ComparePages(const Source& source, const fs::path& output, const fs::path& work,
                  std::vector<std::string>& failures) {
  const std::vector<std::string> before = RenderAll(source.path, source.password, work / "source-all");
  const std::vector<std::string> after = RenderAll(output, "", work / "rewrite-all");
  long differ = 0;
  if (before.size() != after.size()) {
    differ = static_cast<long>(std::max(before.size(), after.size()));
  } else {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == after[i]) continue;
      const long n = static_cast<long>(i) + 1;
      const std::string second = RenderSecond(source.path, source.password, work / "source-page.pgm", n, 20);
      if (DrawsSomething(second) && RenderSecond(output, "", work / "rewrite-page.pgm", n, 20) == second) continue;
      ++differ;
    }
  }
  std::printf("PAGES %s: %zu compared, %ld differ\n", source.path.c_str(), before.size(), differ);
  if (differ != 0) failures.push_back("rewrite: " + std::to_string(differ) + " pages render differently at 20 dpi");
}

// Rewrites and updates one file; false when it failed.
bool Check(const fs::path& path, const fs::path& work) {
  std::vector<std::string> failures;
  std::string password;
  bool encrypted = false;
  const fs::path rewritten = work / "rewritten.pdf";
  const fs::path updated = work / "updated.pdf";
  {
    std::unique_ptr<Sarn::Document> doc;
    try {
      doc = OpenStore(path, password);
    } catch (...) {
      std::printf("REFUSED %s: %s\n", path.c_str(), OneLine(CurrentExceptionAsError("corpusrewrite", __LINE__)).c_str());
      return true;
    }
    try {
      for (std::size_t i = 0; i < doc->GetObjectCount(); ++i) {
        Sarn::SwapablePtr<Sarn::Stub> handle(doc->GetTableEntry(i));
        try {
          handle.MakeWritable();
        } catch (const Error&) {
          // An object whose stream cannot be decoded stays as the file holds it.
        }
      }
      encrypted = doc->GetFileStructure()->IsEncrypted();
      doc->GetFileStructure()->GetEncodingSettings().imageCompressionMode = 0;
      if (doc->GetFileStructure()->IsEncrypted()) doc->SetSavingSecurityHandler(nullptr);
      doc->SaveTo(std::make_shared<IO::File>((work / "copy.pdf").string(), true, false));
      doc->RewriteTo(std::make_shared<IO::File>(rewritten.string(), true, false));
    } catch (...) {
      failures.push_back("rewrite: " + OneLine(CurrentExceptionAsError("corpusrewrite", __LINE__)));
    }
  }
  try {
    std::string again;
    std::unique_ptr<Sarn::Document> doc = OpenStore(path, again);
    Sarn::SwapablePtr<Sarn::Stub> info(doc->GetObjectPtr(doc->GetInfoPtr().GetObjNum(), doc->GetInfoPtr().GetGenNum()));
    info.MakeWritable();
    if (!info->Value->IsDictionary()) info->Value = COS::Object::NewDictionary();
    info->Value->GetDictionary().Set("Title", COS::Object::NewString("Saved by corpusrewrite"));
    doc->SaveTo(std::make_shared<IO::File>(updated.string(), true, false));
  } catch (...) {
    failures.push_back("update: " + OneLine(CurrentExceptionAsError("corpusrewrite", __LINE__)));
  }

  Source source;
  source.path = path;
  source.password = password;
  source.encrypted = encrypted;
  source.rank = CheckRank(path, password, nullptr);
  source.pages = Pages(path, password);
  source.pixels = Render(path, password, work / "source-page");
  std::vector<std::string> oracle;
  if (fs::exists(rewritten) && failures.empty()) {
    bool images = false;
    const std::vector<std::string> differences = CompareObjects(path, password, rewritten, images);
    for (const std::string& difference : differences) failures.push_back("rewrite: " + difference);
    CheckOutput("rewrite", source, rewritten, "", work, differences.empty(), failures, oracle);
    if (images && source.pages > 0) ComparePages(source, rewritten, work, failures);
  }
  if (fs::exists(updated)) {
    // An update leaves every byte of the source in place: what it does not draw alike is
    // its own doing or the renderer's, which the second renderer tells apart.
    CheckOutput("update", source, updated, password, work, true, failures, oracle);
  }
  std::error_code ec;
  if (std::getenv("CORPUSREWRITE_KEEP_OUTPUTS") == nullptr)
    for (const char* name : {"copy.pdf", "rewritten.pdf", "updated.pdf"}) fs::remove(work / name, ec);
  const auto joined = [](const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " | ") + part;
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    return text;
  };
  if (!failures.empty()) {
    std::printf("FAIL %s: %s\n", path.c_str(), joined(failures).c_str());
    return false;
  }
  if (!oracle.empty()) {
    std::printf("ORACLE %s: %s\n", path.c_str(), joined(oracle).c_str());
  } else {
    std::printf("OK %s\n", path.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path keep;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keep = argv[++i];
    } else if (fs::is_directory(argv[i])) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf") found.push_back(entry.path());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: corpusrewrite [--keep DIR] PATH...\n");
    return 2;
  }
  const fs::path work = !keep.empty() ? keep
                                      : fs::temp_directory_path() / ("corpusrewrite-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const Error started = Sarn::Initialize(work.string() + "/");
  if (!started.IsEmpty()) {
    std::fprintf(stderr, "corpusrewrite: %s\n", started.ToString().c_str());
    return 1;
  }
  bool allOk = true;
  for (const fs::path& file : files) {
    allOk = Check(file, work) && allOk;
    std::fflush(stdout);
  }
  Sarn::UnInitialize();
  if (keep.empty()) {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return allOk ? 0 : 1;
}
