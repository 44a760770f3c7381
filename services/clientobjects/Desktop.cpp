/*
 * Tells whether a display is named, finds xdg-open on the PATH, and starts a program without
 * waiting for it. The program is started by a double fork, so the caller neither blocks nor leaves
 * a zombie.
 */
#include "Desktop.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace znp::clientobjects {

bool OnDesktop() {
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

std::string FindOpener() {
    const char* path = getenv("PATH");
    if (!path) return "";
    std::string folders = path;
    size_t start = 0;
    // Empty PATH entries are skipped. For example, with "/usr/bin::/bin" the search tries
    // /usr/bin/xdg-open and then /bin/xdg-open.
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty()) {
            const std::string candidate = folder + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

void StartDetached(std::vector<std::string> argv) {
    std::vector<char*> args;
    // The pointers refer into the by-value argv, which lives until execv runs. The trailing null
    // ends the list that execv requires.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // The intermediate child is reaped at once; the program itself is adopted by init.
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            // execv does not search the PATH, so argv[0] must be a full path, as FindOpener
            // returns. If exec fails, only the grandchild exits, and the caller is never told.
            execv(args[0], args.data());
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

}  // namespace znp::clientobjects
