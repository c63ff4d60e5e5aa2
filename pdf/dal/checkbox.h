#pragma once
// The check box: a button field (FT Btn, neither Radio nor Pushbutton) whose widgets show
// an on state with a name of its own or the state "Off". States pass as integers: 0 on, 1
// off. The on-state name of a widget is the first name other than "Off" among its N states
// in byte order, "Yes" when there is none; the library's check boxes are "Yes".
//
// The state lives in V (on the field) and AS (on every widget) while the core's
// WriteFieldValues is on; with it off (the application's way) SetState keeps the state name
// in the core's pending record of the field, GetState and Render read it from there, and V
// and AS stay as they were. SetState writes V and AS and does not rebuild appearances.
// GetDefaultState and RegenerateAP never look at pending values.
//
// The generated look: a background of the template's gray (white without a template), a
// black one-point border and, in the on state, glyph "3" of ZapfDingbats (the check mark)
// centred, at the DA size or, when that is 0, 0.81 x the smaller side. The generated off
// stream carries a stray "0 0 \n" line before its border; it draws nothing.
//
// Render: a library-made widget draws its stored N of the current state (an empty form, that
// is nothing on the renderer's white, when N has no form under that name); a foreign one draws
// its stored R, D or N form of the state, and where the file has none, content built from MK
// as readers draw it: BG, BC (four components as CMYK) and, when on, the CA character (a
// check without CA) in ZapfDingbats, whatever font DA names. A foreign box without looks
// names its on state by AS or V when they are not "Off", else "Yes".
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/dal/buttonstate.h"
#include "pdf/dal/formfield.h"
#include "pdf/dal/typesetter.h"

namespace Velmora::Mosk::DAL {

class CheckBox : public FormField {
 public:
  using WidgetList = ButtonState::WidgetList;

  // A new field with one widget kid on `page`, registered in the form, with the DA
  // "/ZaDb 0 Tf 0 0 0 rg" (the core's ZapfDingbats name), highlighting N, the gray template
  // and the states "Yes" and "Off", showing "Off". ERR_WRONG_PARAM, with nothing created, for
  // an empty name or one holding ".", and for a box that is not finite, not ordered, or 4
  // points or less across.
  CheckBox(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
           PagePtr page);
  // Wraps a field of the document; nothing changes.
  CheckBox(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~CheckBox() override;

  std::int32_t GetState();
  // 0 on, 1 off. With WriteFieldValues on, every widget's AS and the field's own V are
  // written, and another state is ERR_WRONG_PARAM (the state as secondary code); pending,
  // any state but 0 turns the box off.
  void SetState(std::int32_t state);
  // 0 when the inherited DV names this widget's on state.
  std::int32_t GetDefaultState();
  // The export text of this widget's entry of the inherited Opt (ERR_PDF_STRUCTURE when Opt
  // has another count than the field has widgets); without Opt, the on-state name.
  WString GetExportedValue();
  // Handles for the field's other widgets, in Kids order, each on this handle's page.
  void GetSiblings(std::vector<std::shared_ptr<CheckBox>>& siblings);
  // The position of this widget in the field's Kids; ERR_INCONSISTENCY for a merged field or
  // a widget not among them.
  std::uint32_t GetWidgetIndex();

  // ERR_WRONG_PARAM for an empty handle.
  static Mosk::String GetOnStateName(const FieldPtr& widget);
  static void GetAllWidgets(const FieldPtr& field, WidgetList& widgets);

  void Reset() override;
  // Ids 0 to 3; another is ERR_WRONG_PARAM with the id as secondary code.
  bool GetFlag(std::int32_t id) override;
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  // Replaces N by a state dictionary with new empty forms under the on-state name and "Off",
  // their Resources the form's DR; R and D stay.
  void AllocateAP() override;
  // A widget of another program without a look of its states gets one drawn as Render draws
  // it from MK, under its on-state name and "Off" (ButtonState::WriteStateLooks); true when
  // it did. Call it before AS changes: without looks AS may be what names the on state.
  bool WriteMissingLook();
  // Writes both states' streams; ERR_OBJECT_NOT_FOUND without AP, an N state dictionary
  // holding both states, or Rect.
  void RegenerateAP() override;

 protected:
  // The layout of the check mark in a box of `width` x `height`.
  Helpers::TypeSetter::Settings MarkSettings(float width, float height);
  // The generated on and off streams of a box of `width` x `height`.
  Mosk::String OnStream(float width, float height);
  static Mosk::String OffStream(float width, float height, float gray);
  // The content a foreign widget without a look of the state draws for the state `on` gives:
  // MK's background and border, and when on the CA character (a check without CA) in the
  // symbol font.
  Mosk::String MKContent(const char* function, bool on, const ButtonState::SymbolFont& symbol);

  Sarn::SwapablePtr<Sarn::Dictionary_Appearance> AppearanceSkeleton(
      const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) override;
};

}  // namespace Velmora::Mosk::DAL
