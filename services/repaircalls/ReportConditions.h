// The conditions of a repair-call list job, read from the condition values the request carries
// (entries 1-14, each checked for its shape and type) and from the layout code.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "Kvtr42C/Variant.h"
#include "ReportLanguage.h"

namespace znp::repaircalls {

// A condition value of the wrong shape or type, or a text that is not valid in the code page.
// The text says which condition and what is wrong, in code page 936.
class EBadCondition : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A range (both ends optional) or a list (empty = no condition).
struct Selection {
    bool IsList = false;
    std::string Begin, End;
    std::vector<std::string> Items;
    bool Active() const { return IsList ? !Items.empty() : !(Begin.empty() && End.empty()); }
};

// A footer or sign-off block: number, three lines, printed on every page or once.
struct TextBlock {
    bool EveryPage = false;
    std::string Id;
    std::string Lines[3];
    bool Empty() const { return Lines[0].empty() && Lines[1].empty() && Lines[2].empty(); }
};

struct ReportConditions {
    Selection Orders;            // keys: order type (4 characters) followed by the number
    Selection DocDates;          // date texts, range only
    Selection ApprovalDates;
    Selection Customers, Staff;
    int SortBy = 1;              // 1 document date, 2 approval date
    int Approval = 4;            // 1 approved, 2 not approved, 3 void, 4 all
    int Status = 9;              // 0-5, 9 all
    int Dispatch = 9;            // 0-2, 9 all
    bool Details = false;
    std::string Layout;          // "A".."D"
    TextBlock SignOff, Footer;
    int DateType = 1;            // 1-5
    std::string PrintDate;       // date text, "" = not given
    // The condition lines of the report's header in simplified Chinese (DescribeConditions).
    std::vector<std::string> Described;
};

// The condition lines of the report's header, "caption: value" (ranges and lists only when they
// are active), in Language.
std::vector<std::string> DescribeConditions(const ReportConditions& c, ReportLanguage language);

// Reads entries 1..10 (required) and 11..14 (optional) of Values (entry k at LowBound + k - 1)
// and applies the layout code: "A".."D" decides sort and details; an empty code takes them from
// entries 4 and 10. Raises EBadCondition.
ReportConditions ReadConditions(const Variant& values, const std::string& layoutCode);

// The text of an order-type/number value as the form sends it: the type is its first four
// characters, the number the rest; blanks around either are dropped.
std::string OrderKey(const std::string& value);

}  // namespace znp::repaircalls
