#include "Kax/Conversion/conversioncontroller.h"

#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/actionmanager.h"
#include "Kax/maintabwidget.h"

namespace Velmora::Kax {

ConversionController::ConversionController(MainTabWidget* tabWidget, ModeManager* modeManager,
                                           QObject* parent)
    : QObject(parent), tabWidget_(tabWidget), modeManager_(modeManager) {
  for (int id : {71, 72, 73, 76})
    connect(ActionManager::Instance()->GetAction(id), &QAction::triggered, this,
            &ConversionController::OnConversionRequested);
}

void ConversionController::OnConversionRequested() {
  KaxMessageBox::ShowInformation(tabWidget_ ? tabWidget_->window() : nullptr,
                                 tr("Converting from the main window is not available in this version."));
}

}  // namespace Velmora::Kax
