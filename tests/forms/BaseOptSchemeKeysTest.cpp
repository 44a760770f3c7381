// The scheme key list of a scheduling-level form: every control of the condition pages in page
// and tab order, nested ones included, gets its key by class; the system and periodic pages and
// the controls that keep nothing get none.
#include <gtest/gtest.h>

#include <string>

#include "fixture/FormFixture.h"
#include "forms/options/BaseOpt.h"
#include "platform/ClassRegistry.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"

using namespace znp;
using namespace znp::test;

namespace {

class TfrmKeysOpt : public TfrmBaseOpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseOpt::TfrmBaseOpt;
};

const ClassInfo& TfrmKeysOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmKeysOpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmKeysOpt>();
        return c;
    }();
    return info;
}

// Created out of tab order on purpose; the system page gets a control of its own too.
constexpr const char* kKeysForm = R"(inherited frmKVTR42Keys: TfrmKeysOpt
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object edSecond: TEdit
        TabOrder = 1
      end
      object edFirst: TMaskEdit
        TabOrder = 0
      end
      object meNote: TMemo
        TabOrder = 2
      end
      object seCount: TZnSpinEdit
        TabOrder = 3
      end
      object cboKind: TComboBox
        TabOrder = 4
      end
      object chkPlain: TCheckBox
        TabOrder = 5
      end
      object chkKit: TBitCheckBox
        TabOrder = 6
      end
      object rbPlain: TRadioButton
        TabOrder = 7
      end
      object rbKit: TZnRadioButton
        TabOrder = 8
      end
      object spRange: TSelectPanel
        TabOrder = 9
      end
      object rgOrder: TZnRadioGroup
        TabOrder = 10
      end
      object pnNest: TPanel
        TabOrder = 11
        object edInner: TEdit
          TabOrder = 0
        end
      end
    end
    inherited tsOption2: TTabSheet
      object edSystem: TEdit
      end
    end
  end
end
)";

class SchemeKeys : public FormTest {};

TEST_F(SchemeKeys, EveryConditionControlGetsItsKeyByClassInTabOrder) {
    RegisterClass(TfrmKeysOpt::StaticClass());
    RegisterFormResource("TfrmKeysOpt", kKeysForm);
    auto* form = CreateForm<TfrmKeysOpt>();
    ASSERT_TRUE(form->Setup(HostParams()));
    // No memo, panel or kit radio button; nothing of the system or periodic page.
    EXPECT_EQ(form->Scheme.SchemeKeys,
              "edFirst.text;edSecond.text;seCount.text;cboKind.itemindex;chkPlain.checked;chkKit.checked;"
              "rbPlain.checked;spRange.style;rgOrder.itemindex;edInner.text;");
    EXPECT_TRUE(form->pnlCondition->Visible());
}

}  // namespace
