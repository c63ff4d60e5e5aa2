#pragma once
// The base of the markup annotations (every subtype with T, Popup, CA, RC, CreationDate,
// Subj, IRT and RT): the author, the pop-up note with its creation and removal, opacity,
// rich text, subject, and the annotation this one answers or belongs with. The page's
// factory also makes plain MarkupAnnotation handles for the markup subtypes that have no
// class of their own yet.
//
// Every markup operation reaches the entries through the markup part of the dictionary's
// subtype; over a subtype without one (a Link dictionary, say) it is
// ERR_OBJ_NOT_SUPPORTED_OPERATION.
//
// Kept as the design has it: SetText refuses more than 10240 characters with
// ERR_NOT_IMPLEMENTED.
#include <cstdint>
#include <memory>

#include "pdf/dal/annotation.h"

namespace Velmora::Mosk::DAL {

class Popup;

class MarkupAnnotation : public Annotation {
 public:
  static constexpr std::size_t kMaxRichTextLength = 10240;

  MarkupAnnotation(AnnotationDictPtr annotation, PagePtr page, CorePtr core);
  ~MarkupAnnotation() override;

  // The markup part of the dictionary's subtype; the writing form makes the dictionary
  // writable first. ERR_OBJ_NOT_SUPPORTED_OPERATION for a subtype without markup part.
  const Sarn::Dictionary_Annotation::Markup& GetMarkupStructRef() const;
  Sarn::Dictionary_Annotation::Markup& GetWritableMarkupStructRef();

  // T. An empty title over an absent or empty T changes nothing.
  virtual WString GetTitle();
  virtual void SetTitle(const WString& title);
  // The linked pop-up, empty when there is none.
  virtual std::shared_ptr<Popup> GetPopup();
  // Adds a new pop-up (Parent this annotation, P its page, Rect 0 0 0 0) at the end of the
  // page's Annots and links it; a pop-up linked before stays in Annots. An annotation
  // without P uses the handle's page dictionary; a page without Annots gets one.
  virtual std::shared_ptr<Popup> CreatePopup();
  // Takes the linked pop-up out of the page's Annots, deletes its object and unlinks it.
  // ERR_INCONSISTENCY, changing nothing, when the pop-up is not in Annots (or there is
  // none).
  virtual void RemovePopup();
  // CA, 1 when absent; a negative opacity is ERR_WRONG_PARAM, one above 1 is stored.
  virtual double GetOpacity();
  virtual void SetOpacity(double opacity);
  // RC: its text string, else the text of its stream form, else empty. SetText drops the
  // stream form; an empty text removes RC.
  virtual WString GetText();
  virtual void SetText(const WString& text);
  // CreationDate, every field unset when absent; ERR_UNKNOWN for a date object that holds
  // no date.
  virtual DateFields GetCreationDate();
  // Subj, as T.
  virtual WString GetSubject();
  virtual void SetSubject(const WString& subject);
  // The annotation IRT names, built by the page's factory; empty without IRT or for a
  // subtype without class.
  virtual AnnotationPtr GetRelatedTo();
  // Makes IRT name `annotation`: an empty handle, a detached one or one of another document
  // is ERR_WRONG_PARAM and writes nothing.
  virtual void SetRelatedTo(const AnnotationPtr& annotation);
  // RT: 0 a reply, 1 a group member. The setter stores any value; saving writes every value
  // but 0 as Group.
  virtual std::int32_t GetRelationType();
  virtual void SetRelationType(std::int32_t type);

 protected:
  // The page dictionary the pop-up operations work on: P, else the handle's page.
  PagePtr PopupPage();
};

}  // namespace Velmora::Mosk::DAL
