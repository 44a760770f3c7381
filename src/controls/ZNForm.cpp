#include "controls/ZNForm.h"

#include <filesystem>

#include "controls/ZNFormDisabledImage.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/FormReader.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "runtime/CodeConverter.h"
#include "runtime/LangReader.h"
#include "runtime/LanguageController.h"
#include "runtime/LibStrs.h"

KV_STORED_FORM(ZNForm)

namespace znp {

const ClassInfo& TZNForm::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TZNForm", &TForm::StaticClass());
        c.Creatable<TZNForm>();
        using Self = TZNForm;
        KV_ZNFORM_CONTROLS(ZNP_PUBLISH_CONTROL)
        c.Method("FormCreate", &TZNForm::FormCreate);
        c.Method("FormShow", &TZNForm::FormShow);
        return c;
    }();
    return info;
}

TZNForm::TZNForm(TComponent* owner) : TForm(owner) {}

void RegisterZNFormResource() {
    RegisterFormResource("TZNForm", std::string(storedforms::ZNForm()));
}

void TZNForm::FormCreate(TObject*) {
    Converted = false;
    ApplyPacksOnShow = true;
    const bool english = UICodePage() == "437";
    for (TComponent* component : std::vector<TComponent*>(OwnedComponents())) {
        if (HasPropByName(component, "ImeName")) SetStrPropByName(component, "ImeName", "");
        if (english) {
            if (const PropInfo* font = component->ClassType().FindProperty("Font"); font && font->GetObject)
                if (auto* f = dynamic_cast<TFont*>(font->GetObject(*component))) {
                    // One change instead of two: a control passes each change of its font on to
                    // every control below it that takes its parent's font.
                    TFont tahoma(*f);
                    tahoma.SetCharset(134);
                    tahoma.SetName("Tahoma");
                    f->Assign(tahoma);
                }
        }
        AddDisabledImage(dynamic_cast<TControl*>(component));
        if (auto* inner = dynamic_cast<IDisabledImageButtons*>(component))
            for (TControl* button : inner->DisabledImageButtons()) AddDisabledImage(button);
    }
}

void TZNForm::AddDisabledImage(TControl* button) {
    // Asked of every control of the form, most of which are no button: the class description's
    // chain answers without the name comparisons of two failing dynamic_casts.
    if (!button) return;
    const ClassInfo& type = button->ClassType();
    if (type.InheritsFrom(TSpeedButton::StaticClass())) {
        auto* speed = static_cast<TSpeedButton*>(button);
        if (speed->NumGlyphs() == 1 && ::znp::AddDisabledImage(*speed->Glyph())) speed->SetNumGlyphs(2);
    } else if (type.InheritsFrom(TBitBtn::StaticClass())) {
        auto* bit = static_cast<TBitBtn*>(button);
        if (bit->NumGlyphs() == 1 && ::znp::AddDisabledImage(*bit->Glyph())) bit->SetNumGlyphs(2);
    }
}

void TZNForm::FormShow(TObject*) {
    if (ApplyPacksOnShow) ApplyLangPacks(this);
}

void TZNForm::ConvertUI() {
    if (Converted) return;
    ZnConverter->ConvertForm(*this, true);
    Converted = true;
}

TModalResult TZNForm::ShowMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return ZnConverter->ShowMessageBox(text, type, buttons);
}

std::string TZNForm::SystemCodePage() const { return ZnConverter->SystemCodePage(); }
std::string TZNForm::UICodePage() const { return ZnConverter->UICodePage(); }
int TZNForm::UIConvertKind() const { return ZnConverter->UIConvertKind(); }
int TZNForm::DBConvertKind() const { return ZnConverter->DBConvertKind(); }

Variant TZNForm::ToUI(const Variant& value) const { return ZnConverter->ToUI(value); }
Variant TZNForm::FromUI(const Variant& value) const { return ZnConverter->FromUI(value); }
Variant TZNForm::DBToUI(const Variant& value) const { return ZnConverter->DBToUI(value); }
Variant TZNForm::UIToDB(const Variant& value) const { return ZnConverter->UIToDB(value); }

std::string TZNForm::ToUI(const std::string& text) const { return VarToStr(ToUI(Variant(text))); }
std::string TZNForm::FromUI(const std::string& text) const { return VarToStr(FromUI(Variant(text))); }
std::string TZNForm::DBToUI(const std::string& text) const { return VarToStr(DBToUI(Variant(text))); }
std::string TZNForm::UIToDB(const std::string& text) const { return VarToStr(UIToDB(Variant(text))); }
Variant TZNForm::DBToProgram(const Variant& value) const {
    if (ZnConverter->DBCodePage() != "950") return value;
    return ZnConverter->ConvertText(1, value);
}

std::string TZNForm::GBToBig5Text(const std::string& text) const {
    return ZnConverter->GBToBig5(text);
}

void TZNForm::ApplyLangPacks(TComponent* target) {
    if (!target) return;
    // The class names from the platform's form class (exclusive) down to Target's own class:
    // packs of derived classes are applied last and so win.
    // A form shown for the first time is converted to the interface's code page only after its
    // packs are applied (the condition forms convert at the end of their show): the pack texts
    // must then reach it as program texts, or the conversion would turn them a second time.
    // GBK holds the traditional characters too, so nothing is lost on the way.
    LangController->TextCodePage = !Converted && UIConvertKind() == 2 ? "936" : "";
    std::vector<std::string> names;
    for (const ClassInfo* c = &target->ClassType(); c && !TForm::StaticClass().InheritsFrom(*c); c = c->Parent())
        names.insert(names.begin(), c->Name());
    const LanguageFolder folder = FindLanguageFolder(LangController->DesignType);
    for (const std::string& name : names) {
        LangController->SetLangPackageNameIn(name, folder);
        std::error_code ec;
        if (LangController->LangFile().empty() || !std::filesystem::is_regular_file(LangController->LangFile(), ec))
            continue;
        // A broken pack costs its own texts only: the form keeps its built-in ones for that class,
        // the other packs still apply, and the reason is logged.
        try {
            // Every show reads the pack file again.
            LangController->SetActive(false);
            LangController->SetActive(true);
            TLangReader& reader = LangController->Reader();
            reader.ReadComponent(target);
            LangController->LogProblems(reader.TakeProblems());
        } catch (const LanguageControllerError& e) {
            LangController->LogProblems({e.what()});
        }
    }
}

void TZNForm::GetLangText(const std::string& section, const std::string& key, std::string& text, bool convertDefault,
                          const std::string& defaultText) {
    const std::string fallback = convertDefault ? ToUI(defaultText) : defaultText;
    text = ReadLangText(LangController->DesignType, section, key, fallback);
}

}  // namespace znp
