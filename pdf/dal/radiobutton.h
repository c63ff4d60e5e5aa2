#pragma once
// One button of a radio group: the group is a button field with the Radio flag, its buttons
// its Kids (or the field itself when merged). States pass as integers, 0 on and 1 off; the
// on-state name of a button is the first name other than "Off" among its N states in byte
// order, or, for a button without states, its position among its Parent's Kids ("0", "1",
// ...). The library's new groups hold one button named "0".
//
// With the core's WriteFieldValues on, turning a button on writes its AS, turns the others
// off (or, with RadiosInUnison, on when they share its name) and writes the group's V;
// turning it off writes "Off" everywhere. With it off (the application's way) the group's
// pending record holds the name that is on and the dictionaries stay as they were. SetState
// does not rebuild appearances. NoToggleToOff refuses turning a button off, whatever
// WriteFieldValues says.
//
// RadiosInUnison set by SetFlag turns on every button of the same on-state name, whatever
// the state; cleared, it turns the others of that name off. Neither touches V.
//
// The generated look is a black ring with, in the on state, a dot in the DA colour; the
// template, MK and the box size do not change it beyond its scale. Render draws that generated
// ring for a button the library made; one another program made shows its own look of the state
// (R or D for those kinds when they hold it, else N); where the file has none, a look drawn from
// MK as readers draw it (a disc in BG, a ring in BC, when on a dot, or the CA character other
// than "l" in ZapfDingbats), the generated ring without MK.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pdf/dal/buttonstate.h"
#include "pdf/dal/formfield.h"

namespace Velmora::Mosk::DAL {

class RadioButton : public FormField {
 public:
  using WidgetList = ButtonState::WidgetList;

  // The generated look of a button of `width` x `height`: a ring of radius 0.475 x the
  // smaller side, a dot of half that radius, both centred; numbers with two decimals, no
  // line breaks.
  class Painter {
   public:
    struct Point {
      float x;
      float y;
    };
    using PointList = std::vector<Point, Memory::Allocator<Point>>;

    Painter(float width, float height, float red, float green, float blue);
    Mosk::String GetOnStream() const;
    Mosk::String GetOffStream() const;
    // Appends the twelve points of a circle of four Bezier curves, from its leftmost point
    // counterclockwise.
    static void AddCircle(PointList& points, Point centre, float radius);
    // The path of the twelve points AddCircle appends ("m" and four "c"); empty for fewer.
    static Mosk::String Circle(const PointList& points);

    const PointList& GetOuter() const { return outer_; }
    const PointList& GetInner() const { return inner_; }

   private:
    Mosk::String Begin() const;

    float side_;
    float width_;
    float height_;
    float red_;
    float green_;
    float blue_;
    PointList outer_;
    PointList inner_;
  };

  // A new group with one button on `page`, registered in the form: Ff Radio, F Print, the
  // gray template, the DA "/ZaDb 0 Tf 0 0 0 rg", the states "0" and "Off", showing "Off".
  // ERR_WRONG_PARAM, with nothing created, for an empty name or one holding ".", and for a
  // box that is not finite or not ordered; any size will do.
  RadioButton(const WString& partialName, double x1, double y1, double x2, double y2, CorePtr core,
              PagePtr page);
  // Wraps a button of the document; nothing changes.
  RadioButton(CorePtr core, PagePtr page, FieldPtr field, FieldPtr widget);
  ~RadioButton() override;

  std::int32_t GetState();
  // 0 on, 1 off. ERR_OBJ_NOT_SUPPORTED_OPERATION for 1 under NoToggleToOff; with
  // WriteFieldValues on, another state is ERR_WRONG_PARAM (the state as secondary code).
  void SetState(std::int32_t state);
  std::int32_t GetDefaultState();
  // Handles for the group's other buttons, in Kids order, each on this handle's page.
  void GetSiblings(std::vector<std::shared_ptr<RadioButton>>& siblings);

  // ERR_WRONG_PARAM for an empty handle; ERR_PDF_STRUCTURE for states that are only "Off" and
  // for a button without states that is not among its Parent's Kids.
  static Mosk::String GetOnStateName(const FieldPtr& widget);
  static void GetAllWidgets(const FieldPtr& field, WidgetList& widgets);

  void Reset() override;
  // Ids 0 to 3, 50 and 51; another is ERR_WRONG_PARAM with the id as secondary code.
  bool GetFlag(std::int32_t id) override;
  void SetFlag(std::int32_t id, bool value) override;
  void Render(std::int32_t state, Rendering::PixArray target, double x1, double x2, double y1, double y2,
              std::int32_t rotation, Rendering::RenderOptions options) override;
  // Makes sure N is a state dictionary holding forms under the on-state name and "Off";
  // states that exist are kept.
  void AllocateAP() override;
  // Writes the ring into the on and off forms; ERR_OBJECT_NOT_FOUND without AP, Rect, or a
  // form under either name.
  void RegenerateAP() override;
  // A button of another program without a look of its states gets one, as Render draws it,
  // under its on-state name and "Off" (ButtonState::WriteStateLooks); true when it did. Call
  // it before AS changes: without looks AS may be what names the on state.
  bool WriteMissingLook();

 protected:
  // The look holds no text: any box will do.
  void CheckAppearanceRebuild(double width, double height) override;
  Sarn::SwapablePtr<Sarn::Dictionary_Appearance> AppearanceSkeleton(
      const Sarn::SwapablePtr<Sarn::Dictionary_Appearance>& old) override;

 private:
  Painter MakePainter(const char* function);
  // The look of a foreign button drawn from MK for the state `on` gives.
  Mosk::String MKContent(bool on, const ButtonState::SymbolFont& symbol);
};

}  // namespace Velmora::Mosk::DAL
