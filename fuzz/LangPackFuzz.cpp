// libFuzzer target over the language-pack reader: every input is a pack file, loaded (Big5 as
// the interface's code page) and applied to a small form with a label, a combo box, a list view
// and a panel that owns a label. Only the reader's own error may come out of loading; applying
// never raises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ListView.h"
#include "platform/StdCtrls.h"
#include "runtime/LangReader.h"
#include "runtime/LanguageController.h"

using namespace znp;

namespace {

const fuzz::ScratchFile& File() {
    static const fuzz::ScratchFile file("kv-fuzz-lng");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    File().Write(fuzz::Text(data, size));
    pugi::xml_document doc;
    try {
        LoadLangPack(File().Path(), "950", doc);
    } catch (const LanguageControllerError&) {
        return 0;
    }
    TForm form(nullptr);
    form.SetName("frmProbe");
    auto* label = new TLabel(&form);
    label->SetName("lblDate");
    auto* combo = new TComboBox(&form);
    combo->SetName("cbo08");
    combo->Items()->Add("a");
    combo->SetItemIndex(0);
    auto* list = new TListView(&form);
    list->SetName("lstCondition");
    list->AddColumn("c");
    list->AddItem()->SetCaption("i");
    auto* panel = new TPanel(&form);
    panel->SetName("pnlTime");
    auto* inner = new TLabel(panel);
    inner->SetName("lblInner");
    TStringList exclude;
    exclude.Add("pnlTime");
    TLangReader reader(doc, exclude, nullptr, {}, {});
    reader.ReadComponent(&form);
    (void)reader.TakeProblems();
    // Lines are only ever added up to the index a pack names, which stays within an int.
    if (combo->Items()->Count() < 1) __builtin_trap();
    return 0;
}
