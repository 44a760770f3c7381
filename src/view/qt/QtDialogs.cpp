/*
 * Puts the model's dialog requests on screen as Qt windows. Every entry point first calls
 * FormView::FlushAll so the model's earlier changes are drawn, then builds its window over the
 * active window, runs it modally and turns the outcome back into model values. OnShown is queued
 * with a zero timer, so it runs from inside that modal loop once the window is up. Captions and
 * texts follow english_ and codePage_ through ButtonCaption, Say and Locale. Message boxes are
 * also kept in boxes_.
 */
#include "view/qt/QtDialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "view/qt/ViewText.h"

namespace znp::view {

// A button that is not in the table gets an empty string. In English mode, or with a code page
// other than 936 or 950, the plain English caption is returned.
std::string QtDialogs::ButtonCaption(TMsgDlgButtons button, const std::string& codePage, bool english) {
    // Program texts are GB bytes; the traditional captions are written in Big5 through the
    // conversion, English ones are plain.
    struct Caption {
        TMsgDlgButtons button;
        const char16_t* simplified;
        const char16_t* traditional;
        const char* english;
    };
    static const Caption captions[] = {
        {mbYes, u"是(&Y)", u"是(&Y)", "&Yes"},        {mbNo, u"否(&N)", u"否(&N)", "&No"},
        {mbOK, u"确定", u"確定", "OK"},                {mbCancel, u"取消", u"取消", "Cancel"},
        {mbAbort, u"中止(&A)", u"中止(&A)", "&Abort"}, {mbRetry, u"重试(&R)", u"重試(&R)", "&Retry"},
        {mbIgnore, u"忽略(&I)", u"忽略(&I)", "&Ignore"}, {mbAll, u"全部(&A)", u"全部(&A)", "&All"},
        {mbNoToAll, u"全部否(&O)", u"全部否(&O)", "N&o to All"},
        {mbYesToAll, u"全部是(&A)", u"全部是(&A)", "Yes to &All"},
        {mbHelp, u"帮助(&H)", u"說明(&H)", "&Help"},
    };
    for (const Caption& c : captions) {
        if (c.button != button) continue;
        if (english) return c.english;
        // The caption comes back as bytes of that code page, so callers pass it through ToQt with
        // the same code page to turn it into a QString again.
        if (codePage == "936") return WideToBytes(c.simplified, "936");
        if (codePage == "950") return WideToBytes(c.traditional, "950");
        return c.english;
    }
    return "";
}

TModalResult QtDialogs::ShowMessageBox(const MessageBoxRequest& request) {
    // The request is recorded before the box is built, so Boxes() includes boxes that are still
    // open.
    boxes_.push_back(request);
    // What the model changed before it asked shows behind the box.
    FormView::FlushAll();
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQt(request.Caption, codePage_));
    // The platform's boxes keep line breaks as CR LF.
    QString text = ToQt(request.Text, codePage_);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Leading and trailing blank lines in the model's text are dropped.
    box.setText(text.trimmed());
    switch (request.Type) {
        case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
        case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
        case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
        case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
        case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QPushButton*, TMsgDlgButtons>> buttons;
    size_t shown = 0;
    TMsgDlgButtons first = 0;
    // Walks the single-bit flags from 1 up to mbHelp in flag order, not in the order of
    // ButtonCaptions. The b test stops the loop if the shift runs past the type's width to zero.
    for (TMsgDlgButtons b = 1; b && b <= mbHelp; b = static_cast<TMsgDlgButtons>(b << 1)) {
        if (!(request.Buttons & b)) continue;
        if (!first) first = b;
        // Custom captions are used in order for the buttons present. For example, with Yes, No and
        // Cancel requested and two captions given, Yes and No take the given captions and Cancel
        // gets its standard caption.
        const std::string caption =
            shown < request.ButtonCaptions.size() ? request.ButtonCaptions[shown] : ButtonCaption(b, codePage_, english_);
        ++shown;
        // Cancel, No and Abort count as rejecting for Qt, and every other button as accepting.
        const auto role = (b == mbCancel || b == mbNo || b == mbAbort) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton* button = box.addButton(ToQt(caption, codePage_), role);
        buttons.emplace_back(button, b);
        // With no DefaultButton, the lowest set flag becomes the default.
        if (b == (request.DefaultButton ? request.DefaultButton : first)) box.setDefaultButton(button);
        // Escape means Cancel when Cancel is shown. Otherwise it means No.
        if (b == mbCancel || (b == mbNo && !(request.Buttons & mbCancel))) box.setEscapeButton(button);
    }
    // A request with no known button flags still gets an OK, so the box can be closed.
    if (buttons.empty()) {
        buttons.emplace_back(box.addButton(ToQt(ButtonCaption(mbOK, codePage_, english_), codePage_), QMessageBox::AcceptRole), mbOK);
        first = mbOK;
    }
    if (OnShown) QTimer::singleShot(0, &box, [this, &box] { OnShown(box); });
    box.exec();
    // A box closed without a click on one of its buttons leaves clickedButton() matching none of
    // them, and the final return decides the result.
    for (auto& [button, b] : buttons)
        if (box.clickedButton() == button) return ButtonResult(b);
    // Closed without a button: the escape button's answer, else Cancel.
    return (request.Buttons & mbCancel) ? mrCancel : ButtonResult(first);
}

void QtDialogs::RunModal(TCustomForm& form) {
    // The FormView lives only for this call, so the window it creates goes away when RunModal
    // returns.
    FormView::FlushAll();
    FormView view(form, ViewOptions{codePage_});
    QWidget* window = view.Window();
    // The QPointer becomes null if the window is deleted while the loop runs, so the watch never
    // touches a freed widget.
    QPointer<QWidget> guard(window);
    // Qt applies a change of window modality only on the next show, so the window is hidden before
    // the change and shown after it.
    window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    // The loop ends when the model set a result, hid the form or freed it.
    QTimer watch;
    // The model's state is polled every 15 ms rather than signalled. A result, a hidden form, a
    // deleted window or a destroyed view ends the loop.
    watch.setInterval(15);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!guard || view.Destroyed() || form.ModalResult != mrNone || !form.Visible()) loop.quit();
    });
    watch.start();
    if (OnShown) QTimer::singleShot(0, window, [this, window] { OnShown(*window); });
    loop.exec();
}

// The three texts are given as UTF-16 for the two Chinese forms and UTF-8 for English. Code page
// 950 picks the traditional text, and any other page picks the simplified one.
QString QtDialogs::Say(const char16_t* simplified, const char16_t* traditional, const char* english) const {
    if (english_) return QString::fromUtf8(english);
    return QString::fromUtf16(codePage_ == "950" ? traditional : simplified);
}

// Code page 437 never reaches the Chinese cases, because the constructor turns it into English.
QLocale QtDialogs::Locale() const {
    if (english_) return QLocale(QLocale::English, QLocale::UnitedStates);
    if (codePage_ == "950") return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

std::vector<int> QtDialogs::ChooseRows(const LookupRequest& request) {
    FormView::FlushAll();
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("lookup"));
    dialog.setWindowTitle(ToQt(request.Caption, request.CodePage));
    // A search box above the rows: it keeps the rows that hold its text and marks the first.
    auto* search = new QLineEdit(&dialog);
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(Say(u"查找", u"查找", "Search"));
    search->setClearButtonEnabled(true);
    auto* table = new QTableWidget(&dialog);
    // The column count is the larger of the header count and the widest row. For example, three
    // headers and rows of two and four cells give four columns, and the fourth header is blank.
    size_t columns = request.Columns.size();
    for (const auto& row : request.Rows) columns = std::max(columns, row.size());
    table->setRowCount(static_cast<int>(request.Rows.size()));
    table->setColumnCount(static_cast<int>(columns));
    QStringList headers;
    for (size_t c = 0; c < columns; ++c)
        headers << (c < request.Columns.size() ? ToQt(request.Columns[c], request.CodePage) : QString());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(request.MultiRow ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Short rows leave their last cells without items, and the search filter skips those cells.
    for (size_t r = 0; r < request.Rows.size(); ++r)
        for (size_t c = 0; c < request.Rows[r].size(); ++c)
            table->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(ToQt(request.Rows[r][c], request.CodePage)));
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // The first row starts out selected, so OK at once returns row 0.
    if (!request.Rows.empty()) table->selectRow(0);
    // An empty search text shows every row. Otherwise a row stays visible when any of its cells
    // contains the text, ignoring case, and only the first visible row is selected.
    QObject::connect(search, &QLineEdit::textChanged, table, [table](const QString& text) {
        int first = -1;
        for (int r = 0; r < table->rowCount(); ++r) {
            bool keep = text.isEmpty();
            for (int c = 0; !keep && c < table->columnCount(); ++c)
                keep = table->item(r, c) && table->item(r, c)->text().contains(text, Qt::CaseInsensitive);
            table->setRowHidden(r, !keep);
            if (keep && first < 0) first = r;
        }
        table->clearSelection();
        if (first >= 0) table->selectRow(first);
    });
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(ToQt(ButtonCaption(mbOK, codePage_, english_), codePage_), QDialogButtonBox::AcceptRole);
    buttons->addButton(ToQt(ButtonCaption(mbCancel, codePage_, english_), codePage_), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(search, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(search);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // The dialog is at least 480 pixels wide, or wider when the columns need the room.
    dialog.resize(std::max(480, table->horizontalHeader()->length() + 40), 340);
    // Typing into the rows jumps to the row that begins with what was typed.
    table->setFocus();
    if (OnShown) QTimer::singleShot(0, &dialog, [this, &dialog] { OnShown(dialog); });
    // Cancel or closing the window returns no rows.
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<int> picked;
    // The table is never sorted, so row indexes match request.Rows. Selected rows hidden by the
    // search are left out, and the result is in ascending order.
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        if (!table->isRowHidden(index.row())) picked.push_back(index.row());
    std::sort(picked.begin(), picked.end());
    return picked;
}

std::string QtDialogs::PickDate(const std::string& start) {
    FormView::FlushAll();
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("datePicker"));
    dialog.setWindowTitle(Say(u"日期快手", u"日期快手", "Pick a date"));
    auto* calendar = new QCalendarWidget(&dialog);
    // Month and day names in the interface's language, the week from Sunday as the host shows it.
    calendar->setLocale(Locale());
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setGridVisible(true);
    // An empty or unparsable start leaves the calendar on its own default date.
    const QDate initial = QDate::fromString(QString::fromStdString(start), QStringLiteral("yyyyMMdd"));
    if (initial.isValid()) calendar->setSelectedDate(initial);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(ToQt(ButtonCaption(mbOK, codePage_, english_), codePage_), QDialogButtonBox::AcceptRole);
    buttons->addButton(ToQt(ButtonCaption(mbCancel, codePage_, english_), codePage_), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a day or pressing Enter on it accepts that day.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    if (OnShown) QTimer::singleShot(0, &dialog, [this, &dialog] { OnShown(dialog); });
    // Cancel returns an empty string. Otherwise the date comes back as a four-digit year followed
    // by a two-digit month and day.
    if (dialog.exec() != QDialog::Accepted) return "";
    return calendar->selectedDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
}

}  // namespace znp::view
