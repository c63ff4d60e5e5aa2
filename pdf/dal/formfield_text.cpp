// FormField: the Unicode text of generated appearances and the resources it needs.
#include <memory>
#include <string_view>

#include "pdf/dal/formfield.h"
#include "pdf/dal/unicodetext.h"
#include "pdf/typed/autolockptr.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"

namespace Velmora::Mosk::DAL {

// Needs the font already set in `settings`. The layout text, the font key and the fallback names
// are kept in the field, because TextResources later builds its dictionary from them and has to
// use the same names.
void FormField::SetLayoutText(Helpers::TypeSetter::Settings& settings, const WString& value) {
  layoutText_ = std::make_shared<Helpers::UnicodeText>(settings.GetFont(), core_->GetFallbackFonts());
  Helpers::TypeSetter::GlyphList glyphs = layoutText_->Glyphs(std::u16string_view(value.data(), value.size()));
  layoutFontKey_ = settings.fontName;
  layoutFallbackNames_.clear();
  if (layoutText_->UsesFallback()) {
    const Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources = FormResources();
    if (resources.IsNotNull()) {
      const Sarn::Memory::AutoLockPtr pin(resources);
      layoutFallbackNames_ = layoutText_->FallbackNames(resources->Font);
    } else {
      layoutFallbackNames_ = layoutText_->FallbackNames(Sarn::Dictionary<Sarn::SwapablePtr<Sarn::Dictionary_Font>>());
    }
  }
  // The text as the DA font's codes, line feeds kept, for what reads it rather than the glyphs.
  Mosk::String text;
  // A glyph from a fallback font has no code in the DA font and is left out: A, a fallback glyph,
  // a break and B give A, line feed, B.
  for (const Helpers::TypeSetter::Glyph& glyph : glyphs) {
    if (glyph.kind == Helpers::TypeSetter::Glyph::kBreak)
      text += '\n';
    else if (glyph.font == 0)
      text += glyph.code;
  }
  settings.SetText(text);
  settings.SetGlyphs(std::move(glyphs));
  settings.fallbackFontNames = layoutFallbackNames_;
}

// Returns DR itself before any SetLayoutText, or when it holds the layout font and no fallback is
// used; otherwise a new dictionary, so that DR is not altered.
Sarn::SwapablePtr<Sarn::Dictionary_Resource> FormField::TextResources(bool write) {
  const Sarn::SwapablePtr<Sarn::Dictionary_Resource> form = FormResources();
  if (!layoutText_) return form;
  // The layout font is DR's when DR holds its key; else it is the standard Helvetica.
  Sarn::SwapablePtr<Sarn::Dictionary_Font> formFont;
  if (form.IsNotNull()) {
    const Sarn::Memory::AutoLockPtr pin(form);
    const auto found = form->Font.find(std::string_view(layoutFontKey_));
    if (found != form->Font.end()) formFont = found->second;
  }
  if (formFont.IsNotNull() && !layoutText_->UsesFallback()) return form;
  // With `write`, a missing layout font is made new under its key and AddFonts gets the document;
  // without it, the core's shared standard font and a null document are used.
  Sarn::SwapablePtr<Sarn::Dictionary_Resource> resources(new Sarn::Dictionary_Resource());
  if (formFont.IsNotNull())
    resources->Font.insert_or_assign(layoutFontKey_, formFont);
  else
    resources->Font.insert_or_assign(layoutFontKey_,
                                     write ? Core::NewStandardTextFont(ToStdString(layoutFontKey_))
                                           : core_->GetStandardTextFont());
  layoutText_->AddFonts(resources->Font, layoutFallbackNames_, write ? &core_->GetDocument() : nullptr,
                       &core_->GetFonts());
  return resources;
}

}  // namespace Velmora::Mosk::DAL
