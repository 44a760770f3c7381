/*
 * Converts job-list rows, job-run rows and notices between their structs and positional Variant
 * arrays. Each ToVariant writes the fields in a fixed order, and the matching FromVariant reads
 * them back by the same indexes, so the two must change together. FromVariant first checks the
 * element count, then reads each position through local helpers that turn a bad element into an
 * EProtocolError naming the record and the index. Output lists travel as a nested array of text,
 * and an empty element reads back as no outputs.
 */
#include "Kvtr42C/JobList.h"

namespace znp::protocol {

namespace {

// Reads element i as text in the given code page; a failure names it as, for example, "Job run row
// element 3".
std::string TextAt(const Variant& value, int i, const std::string& what, const std::string& codePage) {
    return TextOf(ElementAt(value, i, what), what + " element " + std::to_string(i), codePage);
}

int IntAt(const Variant& value, int i, const std::string& what) {
    const Variant& v = ElementAt(value, i, what);
    // Any conversion failure from AsInteger becomes an EProtocolError naming the record and index,
    // so callers only need to catch protocol errors.
    try {
        return v.AsInteger();
    } catch (const Exception&) {
        throw EProtocolError(what + " element " + std::to_string(i) + " is no number");
    }
}

// Only a lower bound is checked, so extra trailing elements are accepted and ignored; a negative
// count, which TextsAt treats as not a list, also fails here.
void RequireAtLeast(const Variant& value, int count, const std::string& what) {
    if (ElementCount(value) < count)
        throw EProtocolError(what + " is no array of " + std::to_string(count) + " elements");
}

// An empty vector gives an empty array, which TextsAt reads back as an empty vector.
Variant TextList(const std::vector<std::string>& texts) {
    std::vector<Variant> items;
    for (const std::string& t : texts) items.emplace_back(t);
    return Variant::ArrayOf(std::move(items));
}

std::vector<std::string> TextsAt(const Variant& value, int i, const std::string& what, const std::string& codePage) {
    const Variant& list = ElementAt(value, i, what);
    std::vector<std::string> texts;
    // An Empty element stands for no outputs rather than a malformed list.
    if (list.IsEmpty()) return texts;
    const int n = ElementCount(list);
    if (n < 0) throw EProtocolError(what + " element " + std::to_string(i) + " is no list");
    // Element errors are labelled with " outputs", for example "Notice outputs element 2".
    for (int k = 0; k < n; ++k) texts.push_back(TextAt(list, k, what + " outputs", codePage));
    return texts;
}

}  // namespace

// Element order here must match the indexes 0 to 9 read in FromVariant; Outputs goes last as a
// nested array.
Variant JobListRow::ToVariant() const {
    return Variant::ArrayOf({Variant(Number), Variant(Program), Variant(Submitted), Variant(Mode), Variant(Status),
                             Variant(NextRun), Variant(Schedule), Variant(LastResult), Variant(LastOk),
                             TextList(Outputs)});
}

JobListRow JobListRow::FromVariant(const Variant& value, const std::string& codePage) {
    const std::string what = "Job list row";
    RequireAtLeast(value, 10, what);
    JobListRow row;
    row.Number = TextAt(value, 0, what, codePage);
    row.Program = TextAt(value, 1, what, codePage);
    row.Submitted = TextAt(value, 2, what, codePage);
    // Mode and LastOk are integers; every other field is text converted from the code page.
    row.Mode = IntAt(value, 3, what);
    row.Status = TextAt(value, 4, what, codePage);
    row.NextRun = TextAt(value, 5, what, codePage);
    row.Schedule = TextAt(value, 6, what, codePage);
    row.LastResult = TextAt(value, 7, what, codePage);
    row.LastOk = IntAt(value, 8, what);
    row.Outputs = TextsAt(value, 9, what, codePage);
    return row;
}

// Order matches FromVariant: At, Status, Run, Detail, then Outputs as a nested array.
Variant JobRunRow::ToVariant() const {
    return Variant::ArrayOf({Variant(At), Variant(Status), Variant(Run), Variant(Detail), TextList(Outputs)});
}

JobRunRow JobRunRow::FromVariant(const Variant& value, const std::string& codePage) {
    const std::string what = "Job run row";
    RequireAtLeast(value, 5, what);
    JobRunRow row;
    row.At = TextAt(value, 0, what, codePage);
    row.Status = TextAt(value, 1, what, codePage);
    row.Run = IntAt(value, 2, what);
    row.Detail = TextAt(value, 3, what, codePage);
    row.Outputs = TextsAt(value, 4, what, codePage);
    return row;
}

Variant NoticeRow::ToVariant() const {
    // Id is sent as decimal text, for example 42 as "42", and FromVariant parses it back with
    // stoll.
    return Variant::ArrayOf({Variant(std::to_string(Id)), Variant(Number), Variant(Program), Variant(Run),
                             Variant(Status), Variant(Detail), TextList(Outputs), Variant(Created),
                             Variant(JobKnown)});
}

NoticeRow NoticeRow::FromVariant(const Variant& value, const std::string& codePage) {
    const std::string what = "Notice";
    RequireAtLeast(value, 9, what);
    NoticeRow row;
    const std::string id = TextAt(value, 0, what, codePage);
    try {
        // stoll skips leading spaces and stops at the first non-digit, so "12ab" gives 12; no
        // digits or an out-of-range value throws, which becomes an EProtocolError quoting the
        // text.
        row.Id = std::stoll(id);
    } catch (const std::exception&) {
        throw EProtocolError(what + " id \"" + id + "\" is no number");
    }
    row.Number = TextAt(value, 1, what, codePage);
    row.Program = TextAt(value, 2, what, codePage);
    row.Run = IntAt(value, 3, what);
    row.Status = TextAt(value, 4, what, codePage);
    row.Detail = TextAt(value, 5, what, codePage);
    row.Outputs = TextsAt(value, 6, what, codePage);
    row.Created = TextAt(value, 7, what, codePage);
    row.JobKnown = ElementAt(value, 8, what).AsBoolean();
    return row;
}

}  // namespace znp::protocol
