#pragma once
// The application's side of a PDF action: what activating a bookmark, a link or a screen
// annotation does, performed on a document view. One wrapper per supported kind over the PDF
// library's action; Create picks it.
//
// File names, addresses and media come from the file, so nothing here runs a program: files
// open only through OpenFileExternally (which refuses executables and desktop entries), and
// whatever the user could not foresee from the document is asked about first, naming the path
// or address.
#include <QObject>
#include <QString>
#include <memory>

namespace Velmora::Mosk::DAL {
class Action;
}

namespace Velmora::Kax {

class BasicDocView;

class PDFAction : public QObject {
 public:
  // The wrapper for `action`, with `document` as its document and Qt parent: go-to (type 1),
  // remote go-to (2), launch (4), URI (6), rendition (16), a named page turn (PDFNamedAction),
  // and for every other kind a PDFUnperformedAction that tells the user it is not carried out
  // (all three with the library's type). Null for a null action.
  static PDFAction* Create(std::shared_ptr<Mosk::DAL::Action> action, QObject* document);

  PDFAction(std::shared_ptr<Mosk::DAL::Action> action, QObject* document, QObject* parent);
  // An action built new: no document, no library action, type 0.
  explicit PDFAction(QObject* parent);

  int GetType() const { return type_; }
  QObject* GetDocument() const { return document_; }
  const std::shared_ptr<Mosk::DAL::Action>& GetLibraryAction() const { return action_; }

  // Performs the action on `view`; true when it was carried out. Never throws.
  virtual bool Execute(BasicDocView* view) = 0;

 protected:
  // Create's part for the kinds without a class of the library's own.
  static PDFAction* CreateOther(std::shared_ptr<Mosk::DAL::Action> action, QObject* document);
  // `name` as an absolute path: a relative name is taken in the folder of the action's
  // document, or of the view's document for an action built new.
  QString ResolveFileName(const QString& name, BasicDocView* view) const;
  // Asks on the question dialog over `view` whether to open `target` (a file path, or an
  // address when `isAddress`), which the question shows as given. True for Yes.
  static bool AskToOpen(BasicDocView* view, const QString& target, bool isAddress);
  // Opens the file `name` (resolved as above) in its desktop program, after asking with its
  // absolute path unless `pdfUnasked` and it is an existing PDF file. True when it was opened.
  bool OpenNamedFile(BasicDocView* view, const QString& name, bool pdfUnasked) const;
  // Opens the absolute `path` the user agreed to through OpenFileExternally; a path where no
  // file is, or a file that is not opened (a program, a desktop entry, no desktop program for
  // it), is told on a message over `view`. True when it was opened.
  static bool OpenAgreedFile(BasicDocView* view, const QString& path);

  QObject* document_ = nullptr;
  std::shared_ptr<Mosk::DAL::Action> action_;
  int type_ = 0;
};

}  // namespace Velmora::Kax
