// The shipped language packs fit the forms: every element names a component of its form class and
// every attribute applies. A renamed control or a dropped list item would otherwise leave its
// text untranslated without a word.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "platform/FormReader.h"
#include "runtime/LangReader.h"
#include "runtime/LanguageController.h"

using namespace znp;
using namespace znp::test;

namespace {

class ShippedLanguagePacks : public FormTest {};

TEST_F(ShippedLanguagePacks, EveryElementAndAttributeOfAFormsPacksApplies) {
    const std::filesystem::path folder = SourceDir() / "data" / "MultiLanguage";
    int applied = 0;
    for (const char* code : {"ENG", "CHT", "CHS"}) {
        for (const std::string& className : RegisteredFormClasses()) {
            const ClassInfo* cls = FindClass(className);
            if (!cls || !cls->CanCreate()) continue;
            const std::filesystem::path pack = folder / code / (cls->Name() + ".Lng");
            if (!std::filesystem::exists(pack)) continue;
            SCOPED_TRACE(pack.string());
            pugi::xml_document doc;
            std::vector<std::string> notes;
            ASSERT_NO_THROW(LoadLangPack(pack.string(), code == std::string("CHT") ? "950" : "936", doc, &notes));
            EXPECT_TRUE(notes.empty());
            TComponent* form = cls->Create(nullptr);
            TStringList none;
            TLangReader reader(doc, none, nullptr, {}, {});
            reader.ReadComponent(form);
            for (const std::string& problem : reader.TakeProblems()) ADD_FAILURE() << problem;
            // Every element is a component of the form or a language key.
            for (pugi::xml_node element : doc.document_element().children()) {
                const std::string name = element.name();
                const bool key = element.attribute("Msg") && !element.attributes().begin()->next_attribute();
                EXPECT_TRUE(key || form->FindComponent(name) || name == form->Name()) << name;
            }
            TObject::Free(form);
            ++applied;
        }
    }
    EXPECT_GE(applied, 8) << "the packs of the form levels are shipped";
}

}  // namespace
