#include "Kax/mainwindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>

#include "Kax/maintabwidget.h"

namespace Velmora::Kax {

MainWindow::MainWindow(ModeManager* modeManager, QWidget* parent)
    : QMainWindow(parent), tabWidget_(new MainTabWidget(modeManager, this)) {
  setCentralWidget(tabWidget_);
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* open = file->addAction(tr("&Open..."), this, &MainWindow::ShowFileOpenDialog);
  open->setShortcut(QKeySequence::Open);
  QAction* close = file->addAction(tr("&Close"), tabWidget_, &MainTabWidget::CloseCurrentTab);
  close->setShortcut(QKeySequence::Close);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);
  setWindowTitle(QStringLiteral("Quarlin"));
  resize(1000, 800);
  setObjectName(QStringLiteral("MainWindow"));
}

void MainWindow::ShowFileOpenDialog() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, tr("Open"), QString(), tr("PDF and text files (*.pdf *.PDF *.txt *.TXT);;All files (*)"));
  if (!paths.isEmpty()) emit OpenFilesRequest(paths);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  while (tabWidget_->count() > 0) {
    const int before = tabWidget_->count();
    tabWidget_->CloseTab(before - 1);
    // A placeholder stays until its opening ends; it goes with the window.
    if (tabWidget_->count() == before) tabWidget_->removeTab(before - 1);
  }
  event->accept();
}

}  // namespace Velmora::Kax
