#pragma once
// The scene item of a field kind whose live editor is a widget of its own type. The item names
// the widget for as long as it is the editor: it is made, filled by the kind, when the field is
// being filled (or the widget is asked for) and forgotten when the base lets the editor go.
#include <QWidget>

#include "Kax/AcroForms/proxyformfielditem.h"

namespace Velmora::Kax {

template <class Widget>
class EditorFormFieldItem : public ProxyFormFieldItem {
 public:
  using ProxyFormFieldItem::ProxyFormFieldItem;

  // The widget, made when there is none.
  Widget* GetWidget() {
    GetEditor();
    return widget_;
  }

 protected:
  // A new widget, set up by the kind.
  QWidget* MakeEditor() override {
    widget_ = new Widget;
    SetUpWidget();
    return widget_;
  }
  // widget_ is new: the kind fills it from the model and connects it.
  virtual void SetUpWidget() {}
  void EditorDropped(QWidget* editor) override {
    if (editor != widget_) return;
    widget_ = nullptr;
    WidgetDropped();
  }
  // widget_ has gone (it is null now).
  virtual void WidgetDropped() {}
  // Takes `widget` as the live editor (see SetWidget); one of the kind's type becomes widget_
  // and is returned, null otherwise.
  Widget* TakeWidget(QWidget* widget) {
    auto* own = qobject_cast<Widget*>(widget);
    ProxyFormFieldItem::SetWidget(widget);
    if (own) widget_ = own;
    return own;
  }

  // The kind's widget while it is the live editor (or is about to become it), else null.
  Widget* widget_ = nullptr;
};

}  // namespace Velmora::Kax
