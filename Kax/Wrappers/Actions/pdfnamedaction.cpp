/*
 * Carries out the page-turning named actions on a view, and answers the kinds of action the
 * program does not perform with a message. PDFNamedAction maps its Turn to one navigation call of
 * the view and checks the page bounds first. PDFUnperformedAction chooses its wording from the
 * action's kind and from whether the click has already changed a field, shows it and reports
 * false.
 */
#include "Kax/Wrappers/Actions/pdfnamedaction.h"

#include <QCoreApplication>

#include "Kax/Views/basicdocview.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"

namespace Velmora::Kax {

// The pointer is moved straight into the base because this class keeps no typed copy of its own.
PDFNamedAction::PDFNamedAction(std::shared_ptr<Mosk::DAL::Action> action, Turn turn, QObject* document,
                               QObject* parent)
    : PDFAction(std::move(action), document, parent), turn_(turn) {}

bool PDFNamedAction::Execute(BasicDocView* view) {
  if (!view || view->GetPageCount() == 0) return false;
  switch (turn_) {
    case Turn::Next:
      // At the edge nothing is called, yet the action still counts as done: Next on page 5 of 5
      // stays there and returns true. Previous does the same on page 1.
      if (view->GetCurrentPageNo() < view->GetPageCount()) view->GoToNextPage();
      break;
    case Turn::Previous:
      if (view->GetCurrentPageNo() > 1) view->GoToPreviousPage();
      break;
    case Turn::First:
      view->GoToFirstPage();
      break;
    case Turn::Last:
      view->GoToLastPage();
      break;
  }
  return true;
}

PDFUnperformedAction::PDFUnperformedAction(std::shared_ptr<Mosk::DAL::Action> action, const QString& kind,
                                           QObject* document, QObject* parent)
    : PDFAction(std::move(action), document, parent), kind_(kind) {}

QString PDFUnperformedAction::GetText() const {
  // Only the text uses "unknown"; kind_ itself stays empty, and so does what GetKind returns.
  const QString kind = kind_.isEmpty() ? QStringLiteral("unknown") : kind_;
  // SetAfterChange must be called before Execute, since this flag decides between "Nothing was
  // done" and the texts saying that the field was changed.
  if (!afterChange_)
    return QCoreApplication::translate("Velmora::Kax::PDFAction",
                                       "This click asks for the document's %1 action, which the program does "
                                       "not carry out. Nothing was done.")
        .arg(kind);
  // The click did its own part: only what the document adds to it was left out.
  if (kind_ == QLatin1String("JavaScript"))
    return QCoreApplication::translate("Velmora::Kax::PDFAction",
                                       "The field was changed. The click also asks for the document's JavaScript "
                                       "action, which the program does not carry out: the script was not run.");
  // A kind of "SubmitForm" reads here as "the document's SubmitForm action"; JavaScript has its
  // own text above because it speaks of a script.
  return QCoreApplication::translate("Velmora::Kax::PDFAction",
                                     "The field was changed. The click also asks for the document's %1 action, "
                                     "which the program does not carry out: that action was not run.")
      .arg(kind);
}

bool PDFUnperformedAction::Execute(BasicDocView* view) {
  KaxInfoMessageDialog::ShowInfo(GetText(), view);
  return false;
}

}  // namespace Velmora::Kax
