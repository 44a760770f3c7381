// portalservice [--port N] [USERS_FILE]: runs the portal web service on 127.0.0.1 until it is
// stopped (Ctrl+C). USERS_FILE has one "id=name" line per user (UTF-8); without it two sample
// users answer. Prints the service's address, which goes into the installation's "Portal WS".
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "CommandLine.h"
#include "PortalService.h"

namespace {
volatile std::sig_atomic_t stopped = 0;
void OnSignal(int) { stopped = 1; }
}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::vector<std::string> files;
    znp::cmdline::Options options("portalservice", "[--port N] [USERS_FILE]");
    options.Port("--port", port).Arguments("USERS_FILE", files, 1);
    if (!options.Parse(argc, argv)) return options.Refuse();
    std::vector<znp::portal::User> users{{"P001", "Portal User One"}, {"P002", "Portal User Two"}};
    if (!files.empty()) {
        // A folder, a device or a file without one user line is no users file: serving nobody
        // without a word would look like a portal without users.
        const std::string& usersFile = files.front();
        std::error_code error;
        std::ifstream file(usersFile);
        if (!std::filesystem::is_regular_file(usersFile, error) || !file) {
            std::cerr << "portalservice: " << usersFile << " is no users file that can be read\n";
            return 1;
        }
        users.clear();
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == ';' || eq == std::string::npos) continue;
            users.push_back({line.substr(0, eq), line.substr(eq + 1)});
        }
        if (users.empty()) {
            std::cerr << "portalservice: " << usersFile << " holds no user (one \"id=name\" line per user)\n";
            return 1;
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
