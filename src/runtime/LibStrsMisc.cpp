// Small helpers: variants, counted lists, masked texts, button captions, numbers, hosts, folders.
#include "platform/EditMask.h"
#include "platform/NumberText.h"
#include "runtime/LibStrs.h"

namespace znp {

// Both values are evaluated by the caller before the choice is made, because they are arguments;
// only the selected one is returned.
Variant IfThen(bool condition, const Variant& whenTrue, const Variant& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

bool IsEmptyOrNull(const Variant& value) { return value.IsEmpty() || value.IsNull(); }

// values[0] must hold the count n, and values must have n+1 elements. The output is the prefix,
// the separator, element 0, the separator, then elements 1..n, each followed by the separator. For
// example, {2,"a","b"} gives prefix S "2" S "a" S "b" S, where S is the separator. A count of 0 or
// less stops after element 0.
std::u16string BuildCountedList(const std::u16string& prefix, const Variant& values) {
    const std::u16string separator(1, u'\x03');
    const int count = values[0].AsInteger();
    std::u16string out = prefix + separator + values[0].AsWide() + separator;
    for (int i = 1; i <= count; ++i) out += values[i].AsWide() + separator;
    return out;
}

std::string ReformatMaskText(const std::string& text, const std::string& mask, const std::string& newMask,
                             const std::string& codePage) {
    // The text as a masked edit with Mask would take it, its literals lined up with the mask's.
    const std::string inputs = EditMask(mask, codePage).Inputs(text);
    // With no new mask, the caller gets the inputs as the old mask reads them.
    if (newMask.empty()) return inputs;
    const EditMask target(newMask, codePage);
    // The inputs are laid into the new mask's literals, and the resulting masked text's value is
    // returned.
    return target.Value(target.Apply(inputs));
}

std::string ButtonCaption(const std::string& name) {
    static const struct {
        const char* name;
        const char* caption;
    } kCaptions[] = {
        {"Yes", "是(&Y)"},      {"No", "否(&N)"},        {"OK", "确定"},          {"Cancel", "取消"},
        {"Abort", "中断(&A)"},  {"Retry", "重试(&R)"},   {"Ignore", "忽略(&I)"},  {"All", "全部(&A)"},
        {"NoToAll", "全否(&o)"}, {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},
    };
    // The match is exact and case-sensitive. An unknown name, such as "yes", comes back unchanged.
    for (const auto& entry : kCaptions)
        if (name == entry.name) return entry.caption;
    return name;
}

std::vector<std::string> EnglishButtonCaptions(TMsgDlgButtons buttons) {
    static const struct {
        TMsgDlgButtons button;
        const char* caption;
    } kCaptions[] = {
        {mbYes, "&Yes"},     {mbNo, "&No"},          {mbOK, "OK"},           {mbCancel, "Cancel"},
        {mbAbort, "&Abort"}, {mbRetry, "&Retry"},    {mbIgnore, "&Ignore"},  {mbAll, "&All"},
        {mbNoToAll, "N&o to All"}, {mbYesToAll, "Yes to &All"}, {mbHelp, "&Help"},
    };
    std::vector<std::string> captions;
    // The captions come out in table order, not in the order the caller set the flags. Each flag
    // adds one caption, and no flags give an empty vector.
    for (const auto& entry : kCaptions)
        if (buttons & entry.button) captions.push_back(entry.caption);
    return captions;
}

double StrToFloatDef(const std::string& text, double defaultValue) {
    double value = 0;
    // When the text does not convert, the default is returned; the 0 only initialises the output
    // argument.
    return TryTextToFloat(text, value) ? value : defaultValue;
}

// This is a plain text comparison, so any other spelling of the same host is false.
bool IsLocalHost(const std::string& address) { return address == "127.0.0.1"; }

std::string TempFolder() { return SystemTempFolder(); }

}  // namespace znp
