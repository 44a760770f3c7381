// One run of the repair-call list: the query over the installation database, streamed into the
// outputs asked for, each written under a temporary name and put in place only when whole.
#pragma once

#include <string>

#include "InstallationDb.h"
#include "ReportConditions.h"
#include "ReportLanguage.h"

namespace znp::repaircalls {

struct ReportOutputs {
    bool Pdf = true;
    bool Html = true;
    bool Csv = true;
    bool Print = false;  // the PDF to the print system ("lp"), else into the spool folder
    bool Xlsx = false;   // the Excel workbook of the rows, beside the CSV
};

struct ReportRun {
    std::string Company, User;
    std::string Title;  // "" = the report's own title in Language
    // The interface language of the person who asked for the report.
    ReportLanguage Language = ReportLanguage::Simplified;
    ReportConditions Conditions;
    std::string Folder;    // where the files go (created when missing)
    std::string BaseName;  // file name without extension: letters, digits, "-" and "_" only
    ReportOutputs Outputs;
    std::string Today;     // date text used when the conditions carry no print date
};

struct ReportResult {
    long Orders = 0;
    long Lines = 0;
    std::string Pdf, Html, Csv, Xlsx;  // the paths written ("" when not asked)
    std::string Printed;         // what printing did, in words
    // "叫修单列表: 共列出 N 张叫修单 ..." with the files, in code page 936 and in Language.
    std::string StatusText(ReportLanguage language = ReportLanguage::Simplified) const;
};

// Raises EBadCondition for a base name that is not a plain file name, std::runtime_error when the
// folder or a file cannot be written (nothing is left behind then), storage::EStorageError when
// the database has no repair-call tables or cannot be read.
ReportResult RunReport(storage::Database& db, const ReportRun& run);

// A base name from outside (a job number, a table name): characters other than letters, digits,
// "-" and "_" become "_", and it is cut to 80 characters.
std::string SafeFileName(const std::string& text);

// Hands a finished PDF to the print system: "lp" when it is on the path, else a copy into
// Spool; the text says which.
std::string PrintFile(const std::string& pdf, const std::string& spoolFolder);

}  // namespace znp::repaircalls
