/*
 * Works out which office applications can be used and turns their versions into default extensions
 * and save formats. Word goes through a probe whose result is cached under one mutex, while the
 * Excel and PowerPoint extension queries start the application, read its version text and quit it
 * at once. OfficeExtensionForVersion sorts that text, and the PowerPoint start-up relies on the
 * same sorting for its save format. Start-up leaves a running application and a new presentation
 * with the caller, whereas the Excel shut-down swallows failures so that it can run on an error
 * path.
 */
#include "engine/writers/document/automation/officecontrol.h"

#include <mutex>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "engine/document/document.h"
#include "engine/writers/document/pdf2document.h"
#include "engine/writers/spreadsheet/pdf2spreadsheet.h"

namespace Velmora::Tolk {

namespace {

constexpr const char* kWordProbe = "Velmora::Tolk::`anonymous-namespace'::GetMSWordMajorVersionNumber";
constexpr const char* kPowerPointCheck = "Velmora::Tolk::`anonymous-namespace'::CheckMSPowerPointVersion";
constexpr const char* kPowerPointStart = "Velmora::Tolk::`anonymous-namespace'::PptAppInitialization";

// A static inside a function is built on first use, so a probe made during static initialization
// still finds a finished mutex.
std::mutex& WordVersionLock() {
  static std::mutex lock;
  return lock;
}
// 0 means not probed yet; it cannot clash with a real result, because versions below 8 are
// refused. Read and written only with WordVersionLock held.
std::uint32_t wordVersionCache = 0;

// The leading decimal integer of a text, 0 without one (as the C library's atoi reads it).
std::int32_t LeadingInteger(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  // The bound lets at most nine significant digits in: 99999999 may take one more digit and become
  // 999999999, which still fits 32 bits with either sign. "16.0.4266" stops at the first point and
  // gives 16.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i)
    value = value * 10 + (text[i] - u'0');
  return static_cast<std::int32_t>(negative ? -value : value);
}

bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::uint32_t GetMSWordMajorVersionNumber() {
  // Held for the whole probe, not just the cache access, so a second thread waits and then reads
  // the cache instead of starting another Word.
  std::lock_guard<std::mutex> held(WordVersionLock());
  if (wordVersionCache != 0) return wordVersionCache;
  WordApplication word;
  bool started = false;
  if (std::shared_ptr<DispatchObject> running = GetAutomationServer().GetActiveObject("Word.Application")) {
    word.Handle().AttachDispatch(std::move(running));
  } else if (word.Create()) {
    started = true;
  } else {
    throw Error(kWordProbe, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft Word is not installed");
  }
  const std::int32_t major = LeadingInteger(word.GetBuild());
  // Comes before the version check, so that a Word started here is closed even when it turns out
  // to be too old.
  if (started) word.Quit(Variant::I4(0));
  // A build text without a leading number reads as 0 and ends here too. The throw precedes the
  // cache write, so the next call probes again.
  if (major < 8) throw Error(kWordProbe, ERR_MS_OFFICE_OLD, __LINE__, major, "Microsoft Word is too old");
  wordVersionCache = static_cast<std::uint32_t>(major);
  return wordVersionCache;
}

void ResetMSWordVersionCacheForTesting() {
  std::lock_guard<std::mutex> held(WordVersionLock());
  wordVersionCache = 0;
}

std::u16string OfficeExtensionForVersion(const std::u16string& version, const char16_t* legacy,
                                         const char16_t* current, const char* function) {
  // The text is sorted by its first characters, not parsed: "9.0" and "11.0" give `legacy`, while
  // "16.0" starts with 1 but with neither 10 nor 11 and gives `current`. An empty text becomes the
  // null character and also gives `current`.
  const char16_t first = version.empty() ? u'\0' : version.front();
  if (first == u'6' || first == u'7') throw Error(function, ERR_MS_OFFICE_OLD, __LINE__, first - u'0');
  if (first == u'8' || first == u'9' || StartsWith(version, u"10") || StartsWith(version, u"11")) return legacy;
  return current;
}

std::int32_t CheckMSPowerPointVersion(PowerPointApplication& application) {
  const std::u16string version = application.GetVersion();
  // Up to version 11 the older binary format, from 12 on the application's own default.
  return OfficeExtensionForVersion(version, u"ppt", u"pptx", kPowerPointCheck) == u"ppt" ? 1 : 11;
}

std::int32_t PptAppInitialization(Document* document, PowerPointApplication& application,
                                  PowerPointPresentation& presentation) {
  if (!document) throw Error(kPowerPointStart, ERR_WRONG_PARAM, __LINE__);
  if (!application.Create())
    throw Error(kPowerPointStart, ERR_MS_OFFICE_MISSING, __LINE__, 0, "Microsoft PowerPoint is not installed");
  const std::int32_t format = CheckMSPowerPointVersion(application);
  if (document->GetOptions().GetMakeMSPowerPointVisible()) {
    application.SetVisible(true);
  } else {
    // Hiding is a courtesy: a PowerPoint that refuses it converts all the same.
    try {
      // Visibility is read first, so an instance that is already hidden is not asked to hide
      // again.
      if (application.GetVisible() != 0) application.SetVisible(false);
    } catch (const std::bad_alloc&) {
      // Running out of memory is no refusal to hide, so it must not be swallowed with the rest.
      throw;
    } catch (...) {
    }
  }
  presentation = application.Presentations().Add();
  return format;
}

void CreateDispatchPub() {
  throw Error("Velmora::Tolk::CreateDispatchPub", ERR_MS_OFFICE_MISSING, __LINE__, 0,
              "Microsoft Publisher is not installed");
}

void KillMSExcelProcess(ExcelApplication& application) noexcept {
  if (application.IsEmpty()) return;
  // The function is noexcept, so an exception leaving it would end the program; hence the
  // catch-all.
  try {
    // The caption would find Excel's window to end its process; Quit is all this system has.
    application.GetCaption();
    application.Quit();
  } catch (...) {
  }
}

std::u16string PDF2Document::GetMSWordAutoDefDocExtension() {
  constexpr const char* kFunction = "Velmora::Tolk::PDF2Document::GetMSWordAutoDefDocExtension";
  // Without any office application the current formats are the ones the save dialogs offer.
  if (!GetAutomationServer().HasApplications()) return u"docx";
  const std::uint32_t major = GetMSWordMajorVersionNumber();
  if (major < 8) throw Error(kFunction, ERR_MS_OFFICE_OLD, __LINE__, major);
  // 11 still gives doc, 12 is the first to give docx.
  return major > 11 ? u"docx" : u"doc";
}

namespace {

// Starts the application of `progId`, reads its version, quits it at once and answers the
// extension its version saves by default.
template <class Application>
std::u16string ProbedExtension(const char* function, const char* name, const char16_t* legacy,
                               const char16_t* current) {
  if (!GetAutomationServer().HasApplications()) return current;
  Application application;
  if (!application.Create())
    throw Error(function, ERR_MS_OFFICE_MISSING, __LINE__, 0, std::string(name) + " is not installed");
  const std::u16string version = application.GetVersion();
  // Quit comes before the text is sorted, because sorting throws for versions 6 and 7 and the
  // application would then stay open.
  application.Quit();
  return OfficeExtensionForVersion(version, legacy, current, function);
}

}  // namespace

std::u16string PDF2Document::GetMSPowerPointAutoDefDocExtension() {
  return ProbedExtension<PowerPointApplication>("Velmora::Tolk::PDF2Document::GetMSPowerPointAutoDefDocExtension",
                                                "Microsoft PowerPoint", u"ppt", u"pptx");
}

std::u16string PDF2Spreadsheet::GetMSExcelAutoDefDocExtension() {
  return ProbedExtension<ExcelApplication>("Velmora::Tolk::PDF2Spreadsheet::GetMSExcelAutoDefDocExtension",
                                           "Microsoft Excel", u"xls", u"xlsx");
}

}  // namespace Velmora::Tolk
