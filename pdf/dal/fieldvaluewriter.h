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
// in the result with the field's name, and the value is written all the same. A record whose field cannot be read
// (a damaged kind or widget) is kept. No record stops the save. A foreign field whose DA font
// is an embedded subset is rebuilt with that font: characters outside the subset show no
// glyph, while V holds the whole value.
#include <string>
#include <vector>

#include "pdf/core/core.h"

namespace Velmora::Mosk::DAL {

Core::FieldValueResult WriteFieldValue(const CorePtr& core, const Core::PendingFieldValue& record);

// For a form that asks readers to build its looks (NeedAppearances true): rebuilds the look
// of every widget of every text, combo and list box from its stored value, and sets each
// check box's and radio button's AS from its value (a button without one keeps its AS);
// widgets on the pages that Fields leaves out, and that readers show without a look, get one
// as a field of their kind would (a widget of no field kind is passed over); then sets
// NeedAppearances false, or keeps it when some look could not be written. Answers
// the full names (UTF-8) of those fields, empty for a field without a name or a form that
// cannot be walked. Signature fields are left as they are, and so is a form
// whose SigFlags say it may only be appended to (its signatures cover the looks).
std::vector<std::string> WriteFormAppearances(const CorePtr& core);

// Makes WriteFieldValue the core's field value writer and WriteFormAppearances its form
// appearance writer. The writers hold the core weakly.
void RegisterFieldValueWriter(const CorePtr& core);

}  // namespace Velmora::Mosk::DAL
