#include "Kax/AcroForms/textformfieldoptionstab.h"

namespace Velmora::Kax {

TextFormFieldOptionsTab::TextFormFieldOptionsTab(QWidget* parent) : QWidget(parent) {}

void TextFormFieldOptionsTab::SetValues(bool multiline, bool scroll, bool limit, bool password,
                                        int limitCount, const QString& text) {
  initialMultiline_ = multiline;
  initialScroll_ = scroll;
  initialLimit_ = limit;
  initialPassword_ = password;
  initialLimitCount_ = limitCount;
  initialText_ = text;
}

void TextFormFieldOptionsTab::GetChangedProperties(QMap<QString, QVariant>&) {}

void TextFormFieldOptionsTab::EnableAllWidgets(bool enabled) { setEnabled(enabled); }

}  // namespace Velmora::Kax
