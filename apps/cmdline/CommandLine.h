// The command lines of the programs: one reading of options for all of them, so that a port, a
// count or a flag is taken or refused the same way everywhere, with a message that names the
// option and what it takes.
//
//   bool once = false;
//   int port = 8080;
//   std::string folder;
//   znp::cmdline::Options options("kvtr42-webviewer", "[--port P] [--reports FOLDER]");
//   options.Port("--port", port).Text("--reports", folder);
//   if (!options.Parse(argc, argv)) return options.Refuse();
//
// Every value is checked whole: "--port 99999", "--port 8080x" and "--port abc" are refused, never
// read as another number. A refused command line exits with code 2.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace znp::cmdline {

// The exit code of a refused command line.
inline constexpr int kUsageExit = 2;

// A whole number in decimal digits (an optional leading "-"), from Low to High; none otherwise.
std::optional<long long> ParseInteger(const std::string& text, long long low, long long high);
// A TCP port: decimal digits, 0 to 65535 (1 to 65535 without AnyPort; 0 asks for a free port).
std::optional<int> ParsePort(const std::string& text, bool anyPort = true);
// A value as messages show it: in quotes, cut after 40 bytes, control characters as "?".
std::string Quoted(const std::string& text);
// A number of seconds: decimal digits with an optional fraction ("30", "0.5"), above 0 and at most
// Max. Signs, exponents, hexadecimal, "inf" and "nan" are refused, whatever the locale.
std::optional<double> ParseSeconds(const std::string& text, double max);

// What is wrong with the host parameter array of the host shells (USER COMPANY DATABASE [WINDOW
// [CONTEXT]]: none, or the first three at least, WINDOW a whole number); empty when nothing is.
std::string HostParametersError(const std::vector<std::string>& arguments);

class Options {
public:
    // Program: the name messages begin with; Usage: the synopsis after "usage: <program> ".
    Options(std::string program, std::string usage);

    Options& Flag(const std::string& name, bool& value);
    Options& Text(const std::string& name, std::string& value);
    // An option that may be given several times; each value is appended.
    Options& Texts(const std::string& name, std::vector<std::string>& values);
    Options& Port(const std::string& name, int& value, bool anyPort = true);
    Options& Integer(const std::string& name, long long low, long long high, int& value);
    Options& Integer(const std::string& name, long long low, long long high, long long& value);
    Options& Seconds(const std::string& name, double max, double& value);
    // An option whose value Take reads itself (false refuses it; Takes says what it must be), or
    // a flag that calls Take; for options whose order counts or whose value is of its own kind.
    Options& Value(const std::string& name, const std::string& takes, std::function<bool(const std::string&)> take);
    Options& Action(const std::string& name, std::function<void()> take);
    // Arguments that are no option, in order, up to Max of them (named What in messages).
    Options& Arguments(const std::string& what, std::vector<std::string>& values, std::size_t max);

    // Reads argv[1..]: false when the command line is refused, Error() then says why.
    bool Parse(int argc, const char* const* argv);
    bool Parse(int argc, char** argv) { return Parse(argc, const_cast<const char* const*>(argv)); }
    const std::string& Error() const { return error_; }
    // Writes "<program>: <error>" and the usage to standard error; returns kUsageExit.
    int Refuse() const;
    // The same for a command line that the options took but that is wrong as a whole (a missing
    // argument, two options that exclude each other).
    int Refuse(const std::string& error);
    const std::string& Program() const { return program_; }

private:
    struct Option {
        std::string Name;
        bool TakesValue = true;
        std::string Takes;  // what the value must be, for the message
        std::function<bool(const std::string&)> Set;
    };
    Options& Add(Option option);

    std::string program_, usage_, error_;
    std::vector<Option> options_;
    std::vector<std::string>* arguments_ = nullptr;
    std::string argumentsWhat_;
    std::size_t argumentsMax_ = 0;
};

}  // namespace znp::cmdline
