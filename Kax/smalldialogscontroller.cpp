/*
 * Runs each dialog in its own modal event loop and holds a plain pointer to it just for that time,
 * so the getters answer null before and after.
 */
#include "Kax/smalldialogscontroller.h"

#include <memory>

#include "Kax/Dialogs/smalldialogs.h"
#include "Kax/Widgets/mainwindow.h"

namespace Velmora::Kax {

SmallDialogsController::SmallDialogsController(QObject* parent) : QObject(parent) {}

void SmallDialogsController::ShowAboutDialog() {
  const auto dialog = std::make_unique<HelpAboutDialog>(mainWindow_.data());
  aboutDialog_ = dialog.get();
  dialog->exec();
  // Cleared before the unique_ptr deletes the dialog at the end of the scope.
  aboutDialog_ = nullptr;
}

void SmallDialogsController::ShowQuickStartTipsDialog() {
  const auto dialog = std::make_unique<QuickStartTipsDialog>();
  tipsDialog_ = dialog.get();
  dialog->exec();
  tipsDialog_ = nullptr;
}

void SmallDialogsController::SetMainWindow(MainWindow* window) { mainWindow_ = window; }

}  // namespace Velmora::Kax
