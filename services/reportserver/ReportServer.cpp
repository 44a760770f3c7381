#include "ReportServer.h"

#include <cstdio>

#include "Kvtr42C/Exception.h"
#include "JobSchedule.h"
#include "JobStore.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"

namespace znp::report {

using protocol::DbText;

ReportServer::ReportServer() {
    RegisterJobCalls();
    RegisterSchemeCalls();
    RegisterRequestCalls();
}

JobStore& ReportServer::Jobs() {
    std::lock_guard lock(storeMutex_);
    if (!store_) store_ = JobStore::Instance();
    return *store_;
}

void ReportServer::RegisterJobCalls() {
    Method("Request", 1, [this](std::vector<Variant>& args) { return Queue(args[0], "Q", ""); });
    Method("Request1", 2, [this](std::vector<Variant>& args) { return Queue(args[0], "C", DbText(args[1])); });
    Method("ErrorDescript", 0, [this](std::vector<Variant>&) { return Variant(lastError_); });
    Method("UpdateStatus1", 3, [this](std::vector<Variant>& args) { return UpdateStatus(args[0], args[1], args[2]); });
    Method("GetPower", 1, [this](std::vector<Variant>& args) { return Rights(args[0]); });
    Method("GetJob", 1, [this](std::vector<Variant>& args) { return Job(DbText(args[0])); });
    Property("JobCount", [this] { return Variant(Jobs().Count()); });
}

Variant ReportServer::Queue(const Variant& package, const std::string& kind, const std::string& machine) {
    protocol::ConditionPackage request;
    try {
        request = protocol::ConditionPackage::FromVariant(package, protocol::kDbCodePage);
        if (request.Env.ProgramId.empty()) throw EProtocolError("the environment names no program");
        // The runner loads "<program>S.DLL" from its module folders: only a plain name may get there.
        if (!IsPlainProgramId(request.Env.ProgramId))
            throw EProtocolError("the program id \"" + request.Env.ProgramId +
                                 "\" is not a plain name (letters, digits and '_' only)");
    } catch (const EProtocolError& e) {
        lastError_ = std::string("报表请求格式错误: ") + e.what();
        return std::string("ERROR");
    }
    if (user_.empty()) user_ = request.Env.UserId;
    const double now = EpochNow();
    // A request for a set time (and every periodic one) waits for its start moment; a start
    // moment that cannot be read counts as now.
    double dueAt = now;
    if (request.Env.GenerationMode == 2 || request.Periodic) {
        const double start = EpochOfOleDate(request.Env.StartAt);
        if (start > 0) dueAt = start;
    }
    try {
        const std::string number = Jobs().Add(package, request, kind, machine, dueAt, now);
        // An idle runner of this machine takes a job that is due now at once, and sets its timer
        // to a job that is due later.
        if (kind == "Q") WakeRunners(WakeFolderOf(Jobs().Path()));
        lastError_.clear();
        return number;
    } catch (const Exception& e) {
        lastError_ = std::string("报表请求无法保存: ") + e.what();
        return std::string("ERROR");
    }
}

// The job number comes by reference and is written back as the server knows it (trimmed).
Variant ReportServer::UpdateStatus(Variant& jobNo, const Variant& status, const Variant& when) {
    std::string number = DbText(jobNo);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    while (!number.empty() && number.front() == ' ') number.erase(0, 1);
    if (!Jobs().UpdateStatus(number, DbText(status), when, EpochNow())) {
        lastError_ = "工作编号不存在: " + number;
        throw EOleError(lastError_);
    }
    jobNo = number;
    return Variant();
}

// Every user may run every program with every right, without value limits.
Variant ReportServer::Rights(const Variant& request) {
    if (protocol::ElementCount(request) < 3) throw EOleError("GetPower expects [DbName, UserId, ProgramId, \"\"]");
    protocol::RightsRecord rights;
    rights.ProgramId = DbText(protocol::ElementAt(request, 2, "GetPower"));
    rights.Field1 = DbText(protocol::ElementAt(request, 1, "GetPower"));
    rights.Flag2 = rights.Flag3 = true;
    rights.Rights = "YYYYYYYY";
    rights.HasLimits = true;
    return rights.ToVariant();
}

Variant ReportServer::Job(const std::string& jobNo) {
    const auto job = Jobs().Get(jobNo);
    return job ? job->ToRecord().ToVariant() : Variant();
}

}  // namespace znp::report
