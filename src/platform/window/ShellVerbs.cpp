/*
 * Passes a shell verb to the desktop and turns a raised std::exception into false.
 */
#include "platform/ShellVerbs.h"

#include <exception>

#include "platform/Application.h"

namespace znp {

bool ShellVerb(const std::string& verb, const std::string& path) {
    if (verb.empty() || path.empty()) return false;
    try {
        return Application().Desktop()->ShellVerb(verb, path);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace znp
