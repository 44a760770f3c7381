// kvtr42-webviewer [--port P] [--host ADDRESS] [--reports FOLDER] [--database LOCATION]
//
// The web report site of an installation: serves the HTML reports of <ZNP_INSTALL>/Reports (or
// FOLDER) at http://127.0.0.1:8080/Server/ReportView.aspx?...&MainTable=<report> and lists the
// installation's jobs with their outputs at "/". It listens on loopback unless told otherwise; on
// any other address it asks for a user of section [WebViewerUsers] of the server settings
// (user=scrambled password, as [AppServer] keeps its password).
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "InstallationDb.h"
#include "ReportViewer.h"
#include "platform/IniFile.h"
#include "runtime/PasswordScramble.h"
#include "runtime/TrovaneINI.h"

namespace {
znp::webviewer::ReportViewer* running = nullptr;
void OnSignal(int) {
    if (running) running->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string folder, database;
    znp::cmdline::Options options("kvtr42-webviewer", "[--port P] [--host ADDRESS] [--reports FOLDER] [--database LOCATION]");
    options.Port("--port", port).Text("--host", host).Text("--reports", folder).Text("--database", database);
    if (!options.Parse(argc, argv)) return options.Refuse();
    if (folder.empty()) {
        const char* install = std::getenv("ZNP_INSTALL");
        if (!install || !*install) return options.Refuse("set ZNP_INSTALL or give --reports");
        folder = std::string(install) + "/Reports";
    }
    znp::webviewer::ViewerOptions settings;
    settings.Reports = folder;
    try {
        if (database.empty() && std::getenv("ZNP_INSTALL")) {
            const auto location = znp::storage::InstalledDatabase().Location;
            if (znp::storage::DatabaseExists(location)) database = location;
        }
        settings.Database = database;
        znp::TTrovaneIniS server;
        if (!server.SettingsFile().empty()) {
            znp::IniFile file(server.SettingsFile());
            for (const auto& [user, scrambled] : file.ReadSectionValues("WebViewerUsers"))
                settings.Users[user] = znp::UnscramblePassword(scrambled);
        }
    } catch (const std::exception& error) {
        std::cerr << "kvtr42-webviewer: " << error.what() << "\n";
        return 1;
    }
    std::unique_ptr<znp::webviewer::ReportViewer> site;
    try {
        site = std::make_unique<znp::webviewer::ReportViewer>(settings);
    } catch (const std::exception& error) {
        std::cerr << "kvtr42-webviewer: " << error.what() << "\n";
        return 1;
    }
    znp::webviewer::ReportViewer& viewer = *site;
    const int bound = viewer.Bind(host, port);
    if (bound < 0 && viewer.NeedsLogin() && settings.Users.empty()) {
        std::cerr << "kvtr42-webviewer: " << host << " is not loopback: a login is needed, and section [WebViewerUsers] of "
                  << "the server settings names no user\n";
        return 1;
    }
    if (bound < 0) {
        std::cerr << "kvtr42-webviewer: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    running = &viewer;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "kvtr42-webviewer: http://" << host << ":" << bound << "/ serving " << folder
              << (database.empty() ? std::string() : " and the jobs of " + znp::storage::DisplayName(database))
              << (viewer.NeedsLogin() ? " (login needed)" : "") << std::endl;
    viewer.Listen();
    return 0;
}
