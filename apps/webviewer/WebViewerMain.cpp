// kvtr42-webviewer [--port P] [--host ADDRESS] [--reports FOLDER]
//
// The web report site of an installation: serves the HTML reports of <ZNP_INSTALL>/Reports (or
// FOLDER) at http://127.0.0.1:8080/Server/ReportView.aspx?...&MainTable=<report> and lists them
// at "/". It listens on loopback unless told otherwise.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "ReportViewer.h"

namespace {
znp::webviewer::ReportViewer* running = nullptr;
void OnSignal(int) {
    if (running) running->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    std::string host = "127.0.0.1";
    std::string folder;
    znp::cmdline::Options options("kvtr42-webviewer", "[--port P] [--host ADDRESS] [--reports FOLDER]");
    options.Port("--port", port).Text("--host", host).Text("--reports", folder);
    if (!options.Parse(argc, argv)) return options.Refuse();
    if (folder.empty()) {
        const char* install = std::getenv("ZNP_INSTALL");
        if (!install || !*install) {
            std::cerr << "kvtr42-webviewer: set ZNP_INSTALL or give --reports\n";
            return 2;
        }
        folder = std::string(install) + "/Reports";
    }
    znp::webviewer::ReportViewer viewer(folder);
    const int bound = viewer.Bind(host, port);
    if (bound < 0) {
        std::cerr << "kvtr42-webviewer: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    running = &viewer;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << "kvtr42-webviewer: http://" << host << ":" << bound << "/ serving " << folder << std::endl;
    viewer.Listen();
    return 0;
}
