#pragma once
// The process-wide conversion options that every new engine document is built with, and the
// engine-options files: the standard set "Tolk.Options.Vorn.tolks" in the data root (read only),
// the user's default of the same name in the per-user data folder, the older user file
// "Tolk.Options.xml" there (read only), and any file the user saves.
//
// Every operation but Instance, GetCopy and Set clears the handler's last error first, reports
// each failure to it, returns false then and lets no exception escape.
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/base/options.h"

namespace Velmora::Kax {

class ErrorHandler;

class TolkOptions {
 public:
  static constexpr const char* kCurrentFileName = "Tolk.Options.Vorn.tolks";
  static constexpr const char* kOlderFileName = "Tolk.Options.xml";

  // Every option at its default until the options are loaded. For the GUI thread, the only
  // thread that changes the options.
  static Tolk::Options& Instance();
  // A copy taken under the options' lock: what other threads read.
  static Tolk::Options GetCopy();
  // Replaces the process-wide options under the options' lock: how the GUI thread changes them.
  static void Set(const Tolk::Options& options);

  // Reads the engine-options file at `path` into `options`, with the OCR mode set to 1 whatever
  // the file holds. On failure `options` is left exactly as it was: ERR_FILE_OPEN when there is
  // no file, ERR_WRONG_FORMAT when it is no XML or holds no options, the engine's error for a
  // refused value.
  static bool LoadFromFile(Tolk::Options& options, const QString& path, ErrorHandler& handler);
  // Writes the options that differ from the defaults to `path` (root "Tolk", "Version" "8.0").
  // The new file replaces the old one only once it is complete. An existing file without
  // write permission: ERR_FILE_ACCESS_DENIED, the file untouched.
  static bool SaveToFile(const Tolk::Options& options, const QString& path, ErrorHandler& handler);
  // Reads the standard set; ERR_MISSING_RESOURCE when the data root does not hold it.
  static bool LoadStandard(Tolk::Options& options, ErrorHandler& handler);
  // Start-up: fills the process-wide options from the first that exists of the user's
  // "Tolk.Options.Vorn.tolks", the user's "Tolk.Options.xml" and the standard set. A file that
  // exists but does not load is reported and not followed by the next; the defaults stay then.
  static bool LoadAtStartUp(ErrorHandler& handler);
  // Writes the process-wide options to the user's "Tolk.Options.Vorn.tolks".
  static bool SaveAsDefault(ErrorHandler& handler);

  // Sets one option from its name ("Key" or "Key.Setting" for a page-range setting) and value
  // text; a refused name or value leaves `options` unchanged.
  static bool Load(const QString& name, const QString& value, Tolk::Options& options, ErrorHandler& handler);
  // Lists every option of `options` in the engine's order, emptying the four lists first.
  static bool Save(const Tolk::Options& options, QStringList& names, QStringList& values,
                   QList<bool>& editable, QList<bool>& isDefault, ErrorHandler& handler);
};

}  // namespace Velmora::Kax
