#pragma once
// A named action that turns the pages: NextPage, PrevPage, FirstPage and LastPage go to that
// page of the view, as the view's own page keys do. Other names are not carried out (see
// PDFUnperformedAction).
#include "Kax/Wrappers/Actions/pdfaction.h"

namespace Velmora::Kax {

class PDFNamedAction : public PDFAction {
 public:
  enum class Turn { Next, Previous, First, Last };

  PDFNamedAction(std::shared_ptr<Mosk::DAL::Action> action, Turn turn, QObject* document, QObject* parent);

  Turn GetTurn() const { return turn_; }
  // Goes to the page on `view`; false without a view or pages.
  bool Execute(BasicDocView* view) override;

 private:
  Turn turn_;
};

// An action of a kind the program does not carry out (JavaScript, a form submission, a sound,
// a name other than the four page turns, ...): a click on it is told in words, on a short
// message over the view, and nothing else happens.
class PDFUnperformedAction : public PDFAction {
 public:
  // `kind` names the action as the file does ("JavaScript", "SubmitForm", "Named Print").
  PDFUnperformedAction(std::shared_ptr<Mosk::DAL::Action> action, const QString& kind, QObject* document,
                       QObject* parent);

  const QString& GetKind() const { return kind_; }
  // Set for the action of a click that has already changed what it was on (a check box or a
  // radio button flipped): the message then says that only the action was left out.
  void SetAfterChange(bool changed) { afterChange_ = changed; }
  // What the message says.
  QString GetText() const;
  // Tells the user; always false.
  bool Execute(BasicDocView* view) override;

 private:
  QString kind_;
  bool afterChange_ = false;
};

}  // namespace Velmora::Kax
