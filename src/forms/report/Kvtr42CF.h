// TfrmKvtr42: the request form of the repair-call order list report (叫修单): ten conditions on
// two pages, their defaults and masks, their lookups, their texts and values in the request,
// and the report layout code. Kvtr42CF.cpp holds the class and its set-up, Kvtr42CConditions.cpp
// the conditions in the request, Kvtr42CLookups.cpp the F2 lookups.
#pragma once

#include "forms/report/BaseRpt.h"

namespace znp {

class TZnRadioGroup;

class TfrmKvtr42 : public TfrmBaseRpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseRpt::TfrmBaseRpt;

    // --- Controls of the two condition pages ---------------------------------------------------
#define KV_KVTR42_CONTROLS(X)                                                                      \
    /* Page "基本选项" */                                                                              \
    X(TSelectPanel, sp01)  /* repair-call order numbers */                                         \
    X(TSelectPanel, sp02)  /* document dates */                                                    \
    X(TSelectPanel, sp03)  /* approval dates */                                                    \
    X(TZnRadioGroup, rg04) /* sort order */                                                        \
    X(TSelectPanel, sp05)  /* customers */                                                         \
    X(TSelectPanel, sp06)  /* receiving staff */                                                   \
    /* Page "高级选项" */                                                                              \
    X(TTabSheet, TabSheet1)                                                                        \
    X(TLabel, lbl07)                                                                               \
    X(TComboBox, cbo07)    /* approval state */                                                    \
    X(TLabel, lbl08)                                                                               \
    X(TComboBox, cbo08)    /* status code */                                                       \
    X(TLabel, lbl09)                                                                               \
    X(TComboBox, cbo09)    /* dispatch code */                                                     \
    X(TBitCheckBox, chk10) /* print line details */
    KV_KVTR42_CONTROLS(ZNP_DECLARE_CONTROL)

    void InitFormParams() override;
    bool Setup(const Variant& hostParams) override;
    bool GetConditionTexts(Variant& texts, int count) override;
    bool GetConditionValues(Variant& values, int count) override;
    void QuickPick(std::uint16_t key, TControl* control) override;

    // The code a list position stands for in the condition values (raises for a position that
    // stands for nothing).
    static int SortCode(int index);
    static int ApprovalCode(int index);
    static int StatusCode(int index);
    static int DispatchCode(int index);
    // The report layout code of a sort order and the line-detail choice ("A".."D").
    static std::string LayoutCode(int sortIndex, bool lineDetails);

    void btnOkClick(TObject* sender);

protected:
};

void RegisterKvtr42Classes();

}  // namespace znp
