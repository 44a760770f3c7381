// The server module of the repair-call list report (KVTR42S): runs a job inside the client. It
// reads the job's conditions from the parameter array (twelve elements, or seven for the run
// kind "B"), lists the matching orders of the installation database and writes the report under
// "<installation>/Reports/": the report file (PDF), the web page (HTML) and the CSV of the rows.
// Which outputs: a job registered with the report server is looked up there ("GetJob") for the
// output kinds of its request (bit 1 report file, 2 web page, 4 direct print); a job the server
// does not know, and a direct query without a job, get the report file and the web page. The
// web report's run (kind "CR") always writes the web page, which the browser is about to open.
// The CSV is always written; the Excel workbook of the rows beside it when the installation's
// "hostdata.ini" asks for it ([Report] Xlsx=1).
// A job registered with the report server names its files after the web report's main table
// ("KVTR42" + job number + report number + layout code), so the web viewer finds them; a direct
// query without a job gets a name of its own. The status text says how many orders were listed
// and where the files are; a job that cannot run raises with the reason.
// The report's own texts and the status text are in the requester's interface language: the
// code page of the twelve-element array's last element (the form's, or the one the job runner
// passes), for a batch run the installation's.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>

#include "InstallationDb.h"
#include "Kvtr42C/Protocol.h"
#include "Kvtr42C/SvrController.h"
#include "RepairCallReport.h"
#include "platform/ClassRegistry.h"
#include "platform/IniFile.h"
#include "platform/SystemInfo.h"

namespace {

using namespace znp::repaircalls;
namespace fs = std::filesystem;

std::string InstallationFolder() {
    const char* install = getenv("ZNP_INSTALL");
    return install && *install ? std::string(install) : fs::temp_directory_path().string();
}

// The interface code page of the installation's client settings, else the machine's: the
// language of a batch run, whose parameters do not carry the requester's.
std::string InstallationCodePage() {
    std::string machine = znp::AnsiCodePage();
    if (machine != "936" && machine != "950") machine = "437";
    return znp::IniFile((fs::path(InstallationFolder()) / "TrovaneC.ini").string()).ReadString("CodePage", "UICodePage", machine);
}

// Whether the installation wants the Excel workbook beside the CSV.
bool XlsxWanted() {
    return znp::IniFile((fs::path(InstallationFolder()) / "hostdata.ini").string()).ReadBool("Report", "Xlsx", false);
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

std::string DirectName(const std::string& layout) {
    static std::atomic<int> counter{0};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return "KVTR42Q" + std::string(stamp) + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + layout;
}

std::string Text(const znp::Variant& v) {
    if (v.IsArray() || v.IsObject()) throw EBadCondition("参数数组中的文字项类型不对: " + v.TypeName());
    return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
}

// The output kinds of the request of a registered job; 0 when the server cannot tell.
int RequestedOutputKinds(const std::string& job) {
    try {
        const znp::Variant server = znp::CreateOleObject("ReportCounterS.dmReportCounter");
        const znp::Variant record = znp::OleCall(server, "GetJob", {job});
        if (!record.IsArray()) return 0;
        const auto kept = znp::protocol::JobRecord::FromVariant(record, znp::protocol::kDbCodePage);
        return znp::protocol::ConditionPackage::FromVariant(kept.Package, znp::protocol::kDbCodePage).Env.OutputKinds & 7;
    } catch (const std::exception&) {
        return 0;
    }
}

class Kvtr42Controller : public znp::TSvrController {
public:
    void Run(const znp::Variant& params) override {
        status_.clear();
        try {
            status_ = znp::Variant(RunJob(params)).AsWide();
        } catch (const std::exception& e) {
            const std::string reason = std::string("KVTR42S: ") + e.what();
            status_ = znp::Variant(reason).AsWide();
            throw znp::Exception(reason);
        }
    }

    std::u16string MessageText() override { return status_; }

    void Free() override { delete this; }

private:
    ~Kvtr42Controller() override = default;
    std::u16string status_;

    static std::string RunJob(const znp::Variant& params) {
        if (!params.IsArray() || params.DimCount() != 1)
            throw EBadCondition("作业需要十二项 (或批次作业七项) 的参数数组");
        const int low = params.LowBound();
        const int count = params.HighBound() - low + 1;
        std::string job, layout, company, user, report, kind, codePage;
        const znp::Variant* values = nullptr;
        if (count == 12) {
            job = Text(params[low]);
            layout = Text(params[low + 1]);
            company = Text(params[low + 2]);
            user = Text(params[low + 3]);
            values = &params[low + 5];
            kind = Text(params[low + 7]);
            report = Text(params[low + 8]);
            // The requester's interface code page: the report speaks the requester's language.
            codePage = Text(params[low + 11]);
        } else if (count == 7) {
            job = Text(params[low]);
            company = Text(params[low + 1]);
            user = Text(params[low + 2]);
            values = &params[low + 3];
            report = Text(params[low + 5]);
            codePage = InstallationCodePage();
        } else {
            throw EBadCondition("参数数组有 " + std::to_string(count) + " 项, 应为十二项 (或批次作业七项)");
        }
        ReportRun run;
        run.Language = LanguageOfCodePage(codePage);
        run.Conditions = ReadConditions(*values, layout);
        run.Company = company;
        run.User = user;
        run.Today = TodayText();
        run.Folder = (fs::path(InstallationFolder()) / "Reports").string();
        const bool registered = !job.empty() && job != "ERROR" && job != "error";
        const int kinds = registered ? RequestedOutputKinds(job) : 0;
        if (kinds != 0) run.Outputs = ReportOutputs{(kinds & 1) != 0, (kinds & 2) != 0, true, (kinds & 4) != 0};
        if (kind == "CR") run.Outputs.Html = true;
        run.Outputs.Xlsx = XlsxWanted();
        run.BaseName = registered ? SafeFileName("KVTR42" + job + report + run.Conditions.Layout) : DirectName(run.Conditions.Layout);

        const std::string path = znp::storage::InstallationDatabasePath();
        if (!znp::storage::DatabaseExists(path))
            throw znp::storage::EStorageError("没有安装数据库 " + (path == ":memory:" ? std::string("(未设定 ZNP_INSTALL)") : path));
        znp::storage::Database db(path);
        return RunReport(db, run).StatusText(run.Language);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) znp::TSvrController* GetSvrController() {
    return new Kvtr42Controller;
}
