// portalservice [--port N] [USERS_FILE]: runs the portal web service on 127.0.0.1 until it is
// stopped (Ctrl+C). USERS_FILE has one "id=name" line per user (UTF-8); without it two sample
// users answer. Prints the service's address, which goes into the installation's "Portal WS".
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "PortalService.h"

namespace {
volatile std::sig_atomic_t stopped = 0;
void OnSignal(int) { stopped = 1; }
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string usersFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
        else if (arg.rfind("--", 0) == 0) {
            std::cerr << "usage: portalservice [--port N] [USERS_FILE]\n";
            return 2;
        } else usersFile = arg;
    }
    std::vector<znp::portal::User> users{{"P001", "Portal User One"}, {"P002", "Portal User Two"}};
    if (!usersFile.empty()) {
        std::ifstream file(usersFile);
        if (!file) {
            std::cerr << "cannot read " << usersFile << "\n";
            return 1;
        }
        users.clear();
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
            users.push_back({line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        znp::portal::PortalService service(users);
        service.Start(port);
        std::cout << service.Url() << std::endl;
        while (!stopped) pause();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
