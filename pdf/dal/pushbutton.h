#pragma once
// The push button: a button field with the Pushbutton flag. It has no value; it keeps a
// normal caption (MK CA) and a down caption (MK AC), and its generated look is a face of the
// template's gray (white without a template) inside a one-point frame, with bevels of
// white and of two thirds of the face's gray: raised for N, pressed for D, the caption
// centred on it. The library's buttons carry MK with TP 1, and I and IX naming their N and D.
//
// Render: a library-made button draws its stored N (states 0 and 1) or D (state 2); any
// other state leaves the pixel array as it was. A foreign button draws its stored look when
// it has AP; without AP, the form of MK I when there is one, else content built from MK (the
// face from BG, inverted for the states other than 0 and 1, and the border from BC, none of
// either where MK has no colour, so that the page shows through; the caption CA or AC; MK
// colours of four components as CMYK); with neither AP nor MK nothing.
//
// The generated streams take the form's DR as their Resources, so that the caption's font is
// found by every viewer and in flattened copies.
#include <cstdint>

#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class PushButton : public FormField {
 public:
  // A new button merged with its widget on `page`, registered in the form: Ff Pushbutton,
  // highlighting P, the gray template, MK with TP 1 and empty captions, generated N and D.
  // ERR_WRONG_PARAM, with nothing created, for an empty name or one holding ".", and for a
  // box that is not finite, not ordered, or 4 points or less across.
  PushButton(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
             PagePtr page);
  // Wraps a field of the document; nothing changes.
  PushButton(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~PushButton() override;

  // MK CA and MK AC; ERR_OBJECT_NOT_FOUND when MK or the caption is missing. The setters
  // replace an existing caption only, then rebuild N and D.
  WString GetNormalCaption();
  WString GetDownCaption();
  void SetNormalCaption(const WString& caption);
  void SetDownCaption(const WString& caption);

  // A push button has no value: nothing to reset.
  void Reset() override;
  // Ids 0 to 3; another is ERR_WRONG_PARAM with the id as secondary code.
  bool GetFlag(std::int32_t id) override;
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  // Makes sure AP, N and D exist; R is left alone.
  void AllocateAP() override;
  // Writes D, then N, and points MK IX and I at them. ERR_OBJECT_NOT_FOUND without AP, N, D,
  // Rect, MK or either caption; D's text is made before anything is written.
  void RegenerateAP() override;
  // A button of another program without a normal look (no AP, or an N with no form) gets one,
  // what Render draws for state 0: MK I itself when MK has an icon, else a new form from MK
  // (empty without MK); true when it did. D and R are left out.
  bool WriteMissingLook();

 protected:
  // The caption's layout in a box of `width` x `height`, its letters set by SetLayoutText
  // (TextResources then gives the look's resources).
  Helpers::TypeSetter::Settings CaptionSettings(float width, float height, const WString& caption);
  // The generated stream: `down` swaps the bevels.
  Mosk::String GeneratedStream(float width, float height, bool down, const WString& caption);
  // The content a foreign button without AP draws from MK for `state`.
  Mosk::String MKContent(std::int32_t state, const char* function);

 private:
  WString Caption(bool down, const char* function);
  void SetCaption(bool down, const WString& caption, const char* function);
};

}  // namespace Velmora::Mosk::DAL
