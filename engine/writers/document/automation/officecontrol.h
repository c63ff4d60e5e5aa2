#pragma once
// The program's own layer around the office applications: the Word version probe and its
// process-wide cache, the PowerPoint version check and start-up, Publisher's start failure and
// the shut-down of Excel after a failed conversion. The default-extension queries are members
// of the writers (PDF2Document, PDF2Spreadsheet) and use the probes here.
#include <cstdint>
#include <string>

#include "engine/writers/document/automation/officeapps.h"

namespace Velmora::Tolk {

class Document;

// The major version of Word, probed once per process: a running Word is asked and left alone,
// otherwise one is started, asked and quit. No Word: ERR_MS_OFFICE_MISSING; older than 8:
// ERR_MS_OFFICE_OLD. A failure leaves the cache unknown.
std::uint32_t GetMSWordMajorVersionNumber();
// Forgets the cached version (tests start each case afresh).
void ResetMSWordVersionCacheForTesting();

// The Presentation.SaveAs file format for the running PowerPoint: 1 up to version 11, 11 from
// 12 on; versions 6 and 7: ERR_MS_OFFICE_OLD.
std::int32_t CheckMSPowerPointVersion(PowerPointApplication& application);
// Starts PowerPoint into `application`, checks its version, shows or hides it by option
// MakeMSPowerPointVisible and adds a presentation into `presentation`; answers the save format.
// A null document: ERR_WRONG_PARAM; no PowerPoint: ERR_MS_OFFICE_MISSING.
std::int32_t PptAppInitialization(Document* document, PowerPointApplication& application,
                                  PowerPointPresentation& presentation);
// Publisher could not be started: ERR_MS_OFFICE_MISSING under this function's name.
[[noreturn]] void CreateDispatchPub();
// Quits the Excel of a failed conversion; nothing when the handle is empty. Never throws. This
// system has no process to end beyond what Quit ends.
void KillMSExcelProcess(ExcelApplication& application) noexcept;

// The extension of the file a version text of Excel or PowerPoint saves by default: `legacy`
// up to version 11, `current` from 12 on; versions 6 and 7: ERR_MS_OFFICE_OLD under
// `function`.
std::u16string OfficeExtensionForVersion(const std::u16string& version, const char16_t* legacy,
                                         const char16_t* current, const char* function);

}  // namespace Velmora::Tolk
