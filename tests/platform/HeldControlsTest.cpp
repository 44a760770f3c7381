// Held controls: a form level lists the controls it holds once, and creating the form binds them
// from its stored forms or fails, naming the control and the form's class. The code of a form
// then trusts its fields; a wiring mistake must never come back as a null field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/FormReader.h"
#include "platform/Forms.h"
#include "platform/StandardClasses.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"

using namespace znp;

namespace {

// Controls a level keeps in a struct of its own, published under their names all the same.
#define KV_PROBE_BOX_CONTROLS(X) X(TLabel, lblHint)
struct TProbeBox {
    KV_PROBE_BOX_CONTROLS(ZNP_DECLARE_CONTROL)
    TEdit* nameAgain = nullptr;  // edName, held a second time (as an editor keeps a form's control)
};

class TfrmHeldProbe : public TForm {
public:
    ZNP_DECLARE_CLASS()
    using TForm::TForm;
#define KV_HELD_PROBE_CONTROLS(X) X(TEdit, edName) X(TLabel, lblName)
    KV_HELD_PROBE_CONTROLS(ZNP_DECLARE_CONTROL)
    TProbeBox Box;
};

const ClassInfo& TfrmHeldProbe::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmHeldProbe", &TForm::StaticClass());
        c.Creatable<TfrmHeldProbe>();
        using Self = TfrmHeldProbe;
        KV_HELD_PROBE_CONTROLS(ZNP_PUBLISH_CONTROL)
#define KV_PUBLISH_BOX(Type, name) c.ComponentSlot<Self>(#name, [](Self& f) -> auto& { return f.Box.name; });
        KV_PROBE_BOX_CONTROLS(KV_PUBLISH_BOX)
#undef KV_PUBLISH_BOX
        c.ComponentSlot<Self>("edName", [](Self& f) -> auto& { return f.Box.nameAgain; });
        return c;
    }();
    return info;
}

// A derived level: its own control comes from its own stored form, the base's from the base's.
class TfrmHeldProbeChild : public TfrmHeldProbe {
public:
    ZNP_DECLARE_CLASS()
    using TfrmHeldProbe::TfrmHeldProbe;
#define KV_HELD_PROBE_CHILD_CONTROLS(X) X(TButton, btnGo)
    KV_HELD_PROBE_CHILD_CONTROLS(ZNP_DECLARE_CONTROL)
};

const ClassInfo& TfrmHeldProbeChild::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmHeldProbeChild", &TfrmHeldProbe::StaticClass());
        c.Creatable<TfrmHeldProbeChild>();
        using Self = TfrmHeldProbeChild;
        KV_HELD_PROBE_CHILD_CONTROLS(ZNP_PUBLISH_CONTROL)
        return c;
    }();
    return info;
}

const char* const kBaseForm = R"(object frmHeldProbe: TfrmHeldProbe
  object edName: TEdit
  end
  object lblName: TLabel
  end
  object lblHint: TLabel
  end
end)";

const char* const kChildForm = R"(inherited frmHeldProbeChild: TfrmHeldProbeChild
  object btnGo: TButton
  end
end)";

class HeldControls : public ::testing::Test {
protected:
    void SetUp() override { RegisterStandardClasses(); }
    void TearDown() override {
        RegisterFormResource("TfrmHeldProbe", kBaseForm);
        RegisterFormResource("TfrmHeldProbeChild", kChildForm);
    }
};

TEST_F(HeldControls, CreationBindsEveryListedControlIncludingStructHeldAndSharedOnes) {
    RegisterFormResource("TfrmHeldProbe", kBaseForm);
    RegisterFormResource("TfrmHeldProbeChild", kChildForm);
    auto* form = dynamic_cast<TfrmHeldProbeChild*>(TfrmHeldProbeChild::StaticClass().Create(nullptr));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edName, form->FindComponent("edName"));
    EXPECT_EQ(form->lblName, form->FindComponent("lblName"));
    EXPECT_EQ(form->Box.lblHint, form->FindComponent("lblHint"));
    EXPECT_EQ(form->btnGo, form->FindComponent("btnGo"));
    EXPECT_EQ(form->Box.nameAgain, form->edName) << "every field of a name is bound, not only the first";
    for (const FieldInfo* field : form->ClassType().Fields()) EXPECT_NE(field->Get(*form), nullptr) << field->Name;
    TObject::Free(form);
}

// A stored form may spell a held control's name in any letter case, as the component lookup does.
TEST_F(HeldControls, ANameSpeltInAnotherCaseStillBindsItsField) {
    RegisterFormResource("TfrmHeldProbe", R"(object frmHeldProbe: TfrmHeldProbe
  object EDNAME: TEdit
  end
  object lblname: TLabel
  end
  object LblHint: TLabel
  end
end)");
    auto* form = dynamic_cast<TfrmHeldProbe*>(TfrmHeldProbe::StaticClass().Create(nullptr));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edName, form->FindComponent("edName"));
    EXPECT_EQ(form->Box.nameAgain, form->edName);
    EXPECT_EQ(form->lblName, form->FindComponent("LBLNAME"));
    EXPECT_EQ(form->Box.lblHint, form->FindComponent("lblHint"));
    TObject::Free(form);
}

struct WiringCase {
    const char* what;
    const char* baseForm;
    const char* childForm;
    // Every text the error must name.
    std::vector<std::string> named;
};

TEST_F(HeldControls, AWiringMistakeFailsCreationNamingTheControlAndTheForm) {
    const std::string misspelt = R"(object frmHeldProbe: TfrmHeldProbe
  object edNmae: TEdit
  end
  object lblName: TLabel
  end
  object lblHint: TLabel
  end
end)";
    const std::string wrongClass = R"(object frmHeldProbe: TfrmHeldProbe
  object edName: TEdit
  end
  object lblName: TEdit
  end
  object lblHint: TLabel
  end
end)";
    const std::string structHeldMisspelt = R"(object frmHeldProbe: TfrmHeldProbe
  object edName: TEdit
  end
  object lblName: TLabel
  end
  object lblHnit: TLabel
  end
end)";
    const std::string childMissing = R"(inherited frmHeldProbeChild: TfrmHeldProbeChild
  object btnGO_: TButton
  end
end)";
    const WiringCase cases[] = {
        {"a misspelt control", misspelt.c_str(), kChildForm, {"edName", "TfrmHeldProbeChild", "TEdit"}},
        {"a control of another class", wrongClass.c_str(), kChildForm, {"lblName", "TfrmHeldProbeChild", "TLabel", "line 4"}},
        {"a misspelt struct-held control", structHeldMisspelt.c_str(), kChildForm, {"lblHint", "TfrmHeldProbeChild"}},
        {"a derived level's control missing from its own form", kBaseForm, childMissing.c_str(),
         {"btnGo", "TfrmHeldProbeChild", "TButton"}},
    };
    for (const WiringCase& c : cases) {
        SCOPED_TRACE(c.what);
        RegisterFormResource("TfrmHeldProbe", c.baseForm);
        RegisterFormResource("TfrmHeldProbeChild", c.childForm);
        try {
            TComponent* form = TfrmHeldProbeChild::StaticClass().Create(nullptr);
            TObject::Free(form);
            ADD_FAILURE() << "the form was created";
        } catch (const Exception& e) {
            const std::string message = e.what();
            for (const std::string& name : c.named) EXPECT_NE(message.find(name), std::string::npos) << message;
        }
    }
}

}  // namespace
