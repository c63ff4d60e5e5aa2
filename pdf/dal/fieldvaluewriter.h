#pragma once
// The writer of pending field values: what the core's Save and SaveTo hand each pending
// record to before the contents are written back, so that values filled in with
// WriteFieldValues off reach the saved file.
//
// For each record: a field that is no longer an object of the document is dropped; a
// password text field's value is kept pending and never written; text and combo boxes get V
// as a text string, list boxes V as an array of text strings and I, check boxes and radio
// buttons V as a name and AS on every widget (the value where the widget's on-state name
// equals it, Off elsewhere), a widget of another program without looks of its states first
// getting looks of both drawn from MK (WriteMissingLook). Values are written as held, unchecked against the options.
// Every widget of a text, combo or list box gets its appearance rebuilt as the kind's
// write-mode setter rebuilds it; one that cannot be rebuilt keeps the old appearance, counted
// in the result, and the value is written all the same. A record whose field cannot be read
// (a damaged kind or widget) is kept. No record stops the save. A foreign field whose DA font
// is an embedded subset is rebuilt with that font: characters outside the subset show no
// glyph, while V holds the whole value.
#include "pdf/core/core.h"

namespace Velmora::Mosk::DAL {

Core::FieldValueResult WriteFieldValue(const CorePtr& core, const Core::PendingFieldValue& record);

// Makes WriteFieldValue the core's field value writer. The writer holds the core weakly.
void RegisterFieldValueWriter(const CorePtr& core);

}  // namespace Velmora::Mosk::DAL
