// tolkdoc: builds the conversion document of one file and prints its pages, or searches it,
// lists a page's tokens or converts it.
//
//   tolkdoc [--password P] [--classify] FILE
//   tolkdoc [--password P] --find TEXT [--from N] [--case] [--word] FILE
//   tolkdoc [--password P] --tokens N FILE
//   tolkdoc [--password P] --to REQUEST [--layout K] [--pages F-L | --area N:L,T,R,B] OUT FILE
//   tolkdoc [--password P] [--pages F-L] [--custom GROUPING] [--template T] [--save-template T]
//           [--to REQUEST [--layout K] OUT] FILE
//
// A PDF is opened through the PDF library (with the user password given), a file ending in
// ".txt" through the text library. The document is built with analysis kind 0, or 1 with
// --classify, and printed as
//   PAGES <n> MAYNEEDOCR <0|1>
//   PAGE <n> <width> <height> <originX> <originY> <rotation>     (one line per page)
// --find searches from page N (1 without --from), with match case and whole words as asked,
// and prints "HIT <page> <left> <top> <right> <bottom>" per hit until the search answers false.
// --tokens prints "TOKEN <kind> <left> <top> <right> <bottom>" per token of page N.
// --to selects pages F to L (every page without --pages), or with --area only the rectangle
// L,T,R,B of page N (points from the page's top-left corner, as the application's area
// selection gives them), and runs the conversion request
// ConvertTo<REQUEST> into OUT (a folder for Images), then prints "CONVERTED"; K is the layout
// kind of RTF, MSWordAuto, MSWord2007 and MSPublisherAuto, the kind of MSExcelAuto and Images,
// and DWG × 2 + RGB for ACAD. REQUEST TablePreview runs the spreadsheet writer's table preview
// on the selected pages (outside custom spreadsheet mode too) and writes its rows into OUT, one
// JSON array of cell texts per line. REQUEST BIFF2 runs the spreadsheet writer in its mode 0,
// which writes a BIFF2 worksheet file to OUT (no conversion request of the document selects it).
// Custom spreadsheet mode: the pages are selected as for --to, then --custom enters the mode
// with that grouping, --template loads the template file T (entering the mode) and
// --save-template writes the structure to the new file T, in this order, before any --to
// (which then converts the structure and leaves the selection alone). Without --to, --find or
// --tokens the page ranges are printed, "RANGE <first> <last> <sections>" each.
// An RTF output is scanned for control words that run into the text after them
// (tests/common/rtfscan.h): any such place fails the conversion.
// On failure the one line "ERROR <the error's one-line text>" and exit status 1.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/startup.h"
#include "engine/base/xml.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"
#include "engine/document/page.h"
#include "engine/document/pdfdocument.h"
#include "engine/document/textdocument.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "textlib/document.h"
#include "tests/common/rtfscan.h"
#include "tests/common/toolrunner.h"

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

struct Request {
  enum Action { kList, kFind, kTokens, kConvert } action = kList;
  std::int32_t kind = 0;
  std::string text;
  std::uint32_t from = 1;
  bool matchCase = false;
  bool wholeWord = false;
  std::uint32_t page = 0;
  std::string conversion;
  std::int32_t layout = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  // --area: the page (0 without) and its rectangle.
  std::uint32_t areaPage = 0;
  double area[4] = {};
  std::string out;
  // The grouping of --custom; -1 without it.
  std::int32_t custom = -1;
  std::string loadTemplate;
  std::string saveTemplate;

  bool UsesMode() const { return custom >= 0 || !loadTemplate.empty() || !saveTemplate.empty(); }
};

void Find(Tolk::Document& document, const Request& request) {
  const std::u16string text = Tolk::U8ToU16(request.text);
  std::uint32_t page = request.from;
  double left = 0, top = 0, right = 0, bottom = 0;
  while (document.FindText(page, text, request.matchCase, request.wholeWord, nullptr, left, top, right,
                           bottom)) {
    std::printf("HIT %u %.3f %.3f %.3f %.3f\n", page, left, top, right, bottom);
  }
}

void Tokens(Tolk::Document& document, std::uint32_t page) {
  std::vector<Tolk::TokenInfo> infos;
  document.GetTokenInfos(page, infos);
  for (const Tolk::TokenInfo& info : infos) {
    std::printf("TOKEN %d %.3f %.3f %.3f %.3f\n", info.kind, info.left, info.top, info.right, info.bottom);
  }
}

// The rows of the spreadsheet writer's table preview, one JSON array a line.
void TablePreview(Tolk::Document& document, const std::string& out) {
  Tolk::PreviewTable table;
  std::u16string text;
  Tolk::SectionSet sections;
  {
    Tolk::PDF2Spreadsheet writer(&document);
    writer.Conversion_Excel_Auto21(nullptr, std::u16string(), text, table, 6, {}, false, sections);
  }
  document.UnmarkAllTokens();
  std::string lines;
  for (const std::vector<std::u16string>& row : table) {
    lines += '[';
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) lines += ", ";
      lines += '"';
      for (const char c : Tolk::U16ToU8(row[i])) {
        if (c == '"' || c == '\\') {
          lines += '\\';
          lines += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          lines += escaped;
        } else {
          lines += c;
        }
      }
      lines += '"';
    }
    lines += "]\n";
  }
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (!file || std::fwrite(lines.data(), 1, lines.size(), file) != lines.size() || std::fclose(file) != 0)
    throw Tolk::Error("tolkdoc", Tolk::ERR_FILE_IO, __LINE__, 0, out);
}

void Biff2Worksheet(Tolk::Document& document, const std::u16string& out) {
  Tolk::PreviewTable table;
  std::u16string text;
  Tolk::SectionSet sections;
  try {
    Tolk::PDF2Spreadsheet writer(&document);
    writer.Conversion_Excel_Auto21(nullptr, out, text, table, 0, {}, false, sections);
  } catch (...) {
    document.UnmarkAllTokens();
    throw;
  }
  document.UnmarkAllTokens();
}

// False for a request name tolkdoc does not know.
bool Convert(Tolk::Document& document, const Request& request) {
  const std::u16string out = Tolk::U8ToU16(request.out);
  const std::int32_t k = request.layout;
  const std::map<std::string, std::function<void()>> requests = {
      {"Text", [&] { document.ConvertToText(out, nullptr); }},
      {"RTF", [&] { document.ConvertToRTF(out, nullptr, k); }},
      {"MSWordAuto", [&] { document.ConvertToMSWordAuto(out, nullptr, k); }},
      {"MSWord2007", [&] { document.ConvertToMSWord2007(out, nullptr, k); }},
      {"OOoWriter", [&] { document.ConvertToOOoWriter(out, nullptr); }},
      {"CSV", [&] { document.ConvertToCSV(out, nullptr); }},
      {"MSExcelAuto", [&] { document.ConvertToMSExcelAuto(out, nullptr, k); }},
      {"MSExcel2007", [&] { document.ConvertToMSExcel2007(out, nullptr); }},
      {"OOoCalc", [&] { document.ConvertToOOoCalc(out, nullptr); }},
      {"ACAD", [&] { document.ConvertToACAD(out, (k & 2) != 0, (k & 1) != 0, nullptr); }},
      {"MSPublisherAuto", [&] { document.ConvertToMSPublisherAuto(out, nullptr, k); }},
      {"MSPowerPointAuto", [&] { document.ConvertToMSPowerPointAuto(out, nullptr); }},
      {"MSPowerPoint2007", [&] { document.ConvertToMSPowerPoint2007(out, nullptr); }},
      {"OOoImpress", [&] { document.ConvertToOOoImpress(out, nullptr); }},
      {"Images", [&] { document.ConvertToImages(out, u"page", nullptr, k, 0, 0, 72, 0, 0, 90, 0); }},
      {"HTML", [&] { document.ConvertToHTML(out, nullptr); }},
      {"TablePreview", [&] { TablePreview(document, request.out); }},
      {"BIFF2", [&] { Biff2Worksheet(document, out); }},
  };
  const auto found = requests.find(request.conversion);
  if (found == requests.end()) return false;
  found->second();
  // Every RTF the tests convert is scanned for control words running into text.
  char head[5] = {};
  if (std::FILE* file = std::fopen(request.out.c_str(), "rb")) {
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got == sizeof head && std::string(head, sizeof head) == "{\\rtf") {
      std::string problems = Velmora::Testing::RtfControlWordReport(Velmora::Testing::ReadFile(request.out));
      std::replace(problems.begin(), problems.end(), '\n', ' ');
      if (!problems.empty()) throw std::runtime_error("control words run into text in " + request.out + ": " + problems);
    }
  }
  std::printf("CONVERTED\n");
  return true;
}

void SelectPages(Tolk::Document& document, const Request& request) {
  if (request.areaPage != 0) {
    document.ClearAllSelections();
    Tolk::SelectionRect rect;
    rect.left = request.area[0];
    rect.top = request.area[1];
    rect.right = request.area[2];
    rect.bottom = request.area[3];
    document.SetSelection(request.areaPage, {rect});
  } else if (request.first == 0) {
    document.SelectAllPages();
  } else {
    document.ClearAllSelections();
    for (std::uint32_t n = request.first; n <= request.last; ++n) document.SelectPage(n);
  }
}

// --custom, --template and --save-template, in that order.
void CustomSpreadsheet(Tolk::Document& document, const Request& request) {
  if (request.custom >= 0) document.EnableCustSpreadsheetMode(request.custom, nullptr);
  if (!request.loadTemplate.empty()) {
    Tolk::XML::Doc file(Tolk::U8ToU16(request.loadTemplate), Tolk::XML::Doc::FromFile{});
    if (!document.LoadTemplate(Tolk::Document::GetTemplateRootNode(file), nullptr))
      throw Tolk::Error("tolkdoc", Tolk::ERR_WRONG_FORMAT, __LINE__, 0, "the template holds no structure");
  }
  if (!request.saveTemplate.empty()) {
    Tolk::XML::Doc file;
    Tolk::XML::Node root;
    Tolk::Document::CreateTemplateDoc(file, root);
    document.SaveTemplate(root, false, nullptr);
    file.Save(Tolk::U8ToU16(request.saveTemplate));
  }
}

void PrintRanges(Tolk::Document& document) {
  for (std::uint32_t n = 1; n <= document.GetNumberOfPages();) {
    const Tolk::PageRange range = document.GetPageRange(n);
    std::printf("RANGE %u %u %u\n", range.first, range.last, document.GetPage(n)->GetNumberOfSections());
    n = range.last + 1;
  }
}

int Run(const std::string& path, const std::string* password, const Request& request) {
  try {
    const std::unique_ptr<Tolk::Document> document = Build(path, password, request.kind);
    if (request.action == Request::kConvert || request.UsesMode()) SelectPages(*document, request);
    if (request.UsesMode()) {
      CustomSpreadsheet(*document, request);
      if (request.action == Request::kList) {
        PrintRanges(*document);
        return 0;
      }
    }
    if (request.action == Request::kFind) {
      Find(*document, request);
      return 0;
    }
    if (request.action == Request::kTokens) {
      Tokens(*document, request.page);
      return 0;
    }
    if (request.action == Request::kConvert) {
      if (Convert(*document, request)) return 0;
      std::fprintf(stderr, "tolkdoc: unknown request %s\n", request.conversion.c_str());
      return 2;
    }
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

// A whole unsigned number from 1; false for anything else.
bool ReadPageNumber(const char* text, std::uint32_t& value) {
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  return error == std::errc() && rest == end && value != 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tolkdoc [--password P] [--classify] FILE\n"
               "       tolkdoc [--password P] --find TEXT [--from N] [--case] [--word] FILE\n"
               "       tolkdoc [--password P] --tokens N FILE\n"
               "       tolkdoc [--password P] --to REQUEST [--layout K] [--pages F-L | --area N:L,T,R,B]\n"
               "               OUT FILE\n"
               "       tolkdoc [--password P] [--pages F-L] [--custom GROUPING] [--template T]\n"
               "               [--save-template T] [--to REQUEST [--layout K] OUT] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string password;
  bool havePassword = false;
  Request request;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--password") == 0 && more) {
      password = argv[++i];
      havePassword = true;
    } else if (std::strcmp(argv[i], "--classify") == 0) {
      request.kind = 1;
    } else if (std::strcmp(argv[i], "--find") == 0 && more) {
      request.action = Request::kFind;
      request.text = argv[++i];
    } else if (std::strcmp(argv[i], "--from") == 0 && more) {
      if (!ReadPageNumber(argv[++i], request.from)) return Usage();
    } else if (std::strcmp(argv[i], "--case") == 0) {
      request.matchCase = true;
    } else if (std::strcmp(argv[i], "--word") == 0) {
      request.wholeWord = true;
    } else if (std::strcmp(argv[i], "--tokens") == 0 && more) {
      request.action = Request::kTokens;
      if (!ReadPageNumber(argv[++i], request.page)) return Usage();
    } else if (std::strcmp(argv[i], "--to") == 0 && more) {
      request.action = Request::kConvert;
      request.conversion = argv[++i];
    } else if (std::strcmp(argv[i], "--custom") == 0 && more) {
      const char* text = argv[++i];
      const char* end = text + std::strlen(text);
      const auto [rest, error] = std::from_chars(text, end, request.custom);
      if (error != std::errc() || rest != end || request.custom < 0) return Usage();
    } else if (std::strcmp(argv[i], "--template") == 0 && more) {
      request.loadTemplate = argv[++i];
    } else if (std::strcmp(argv[i], "--save-template") == 0 && more) {
      request.saveTemplate = argv[++i];
    } else if (std::strcmp(argv[i], "--layout") == 0 && more) {
      const char* text = argv[++i];
      const char* end = text + std::strlen(text);
      const auto [rest, error] = std::from_chars(text, end, request.layout);
      if (error != std::errc() || rest != end) return Usage();
    } else if (std::strcmp(argv[i], "--pages") == 0 && more) {
      std::string range = argv[++i];
      const std::size_t dash = range.find('-');
      if (dash == std::string::npos) return Usage();
      range[dash] = '\0';
      if (!ReadPageNumber(range.c_str(), request.first) ||
          !ReadPageNumber(range.c_str() + dash + 1, request.last) || request.last < request.first) {
        return Usage();
      }
    } else if (std::strcmp(argv[i], "--area") == 0 && more) {
      const std::string area = argv[++i];
      const std::size_t colon = area.find(':');
      char rest = 0;
      if (colon == std::string::npos || !ReadPageNumber(area.substr(0, colon).c_str(), request.areaPage) ||
          std::sscanf(area.c_str() + colon + 1, "%lf,%lf,%lf,%lf%c", &request.area[0], &request.area[1],
                      &request.area[2], &request.area[3], &rest) != 4) {
        return Usage();
      }
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      return Usage();
    } else {
      names.push_back(argv[i]);
    }
  }
  // A conversion names its output before the file.
  const std::size_t wanted = request.action == Request::kConvert ? 2 : 1;
  if (names.size() != wanted) return Usage();
  if (wanted == 2) request.out = names[0];
  const std::string file = names.back();
  const Mosk::Error started = Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true);
  if (!started.IsEmpty()) {
    std::printf("ERROR %s\n", started.ToString().c_str());
    return 1;
  }
  // The engine's resource folder holds the package templates; its temporary folder the
  // conversions' buffers and pictures.
  Velmora::Tolk::Error engineError;
  Velmora::Tolk::Initialize(engineError, {Velmora::Tolk::U8ToU16(QUARLIN_DATA_DIR)}, u"", nullptr);
  if (!engineError.IsEmpty()) {
    std::printf("ERROR %s\n", engineError.ToString().c_str());
    Mosk::DAL::UnInitialize();
    return 1;
  }
  const int status = Run(file, havePassword ? &password : nullptr, request);
  Velmora::Tolk::UnInitialize(engineError);
  Mosk::DAL::UnInitialize();
  return status;
}
