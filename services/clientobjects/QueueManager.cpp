#include <iostream>

#include <unistd.h>

#include <cstdlib>

#include "ClientObjects.h"
#include "Desktop.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

namespace znp::clientobjects {

namespace {

// The report designer of the installation: [ReportDesigner] Program of hostdata.ini.
std::string DesignerProgram() {
    const char* install = std::getenv("ZNP_INSTALL");
    if (!install || !*install) return "";
    return Trim(IniFile(std::string(install) + "/hostdata.ini").ReadString("ReportDesigner", "Program", ""));
}

}  // namespace

QueueManager::QueueManager() {
    Method("OpenReport", 1, [this](std::vector<Variant>& args) -> Variant {
        const Variant& request = args[0];
        // [[job number, report number, user, product], user, design]
        if (!request.IsArray() || request.DimCount() != 1 || request.HighBound() - request.LowBound() < 2)
            return Variant(1);
        const Variant& report = request[request.LowBound()];
        if (!report.IsArray() || report.DimCount() != 1 || report.HighBound() - report.LowBound() < 3) return Variant(1);
        const std::string job = VarToStr(report[report.LowBound()]);
        if (Trim(job).empty() || UpperCase(job) == "ERROR") return Variant(1);
        lastRequest_ = job + " " + VarToStr(report[report.LowBound() + 1]) + " " + VarToStr(report[report.LowBound() + 2]);
        std::cout << "[queue manager] OpenReport " << lastRequest_ << std::endl;
        if (!OnDesktop()) return Variant(0);
        // On a desktop the designer is to be seen: without one to start, the call fails, so the
        // form tells the person that the report could not be opened.
        const std::string designer = DesignerProgram();
        if (designer.empty() || access(designer.c_str(), X_OK) != 0) {
            std::cout << "[queue manager] no report designer (hostdata.ini [ReportDesigner] Program)" << std::endl;
            return Variant(1);
        }
        StartDetached({designer, job, VarToStr(report[report.LowBound() + 1]), VarToStr(report[report.LowBound() + 2])});
        return Variant(0);
    });
    Property("LastRequest", [this] { return Variant(lastRequest_); });
}

}  // namespace znp::clientobjects
