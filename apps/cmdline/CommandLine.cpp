/*
 * Reads command lines strictly. The free parsers accept a value only when its whole text fits the
 * expected form and range. Options keeps a list of named entries, each recording whether it takes
 * a value, a text naming what it takes, and a closure that checks and stores the value. The
 * registering methods capture the caller's variables by reference, so those variables must outlive
 * Parse. Parse walks argv once, sends non-options to the Arguments list, stops at the first error
 * and keeps its message for Refuse.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace znp::cmdline {

// Example: a 50-byte value shows its first 40 bytes followed by ...", and a tab or DEL byte shows
// as ?.
std::string Quoted(const std::string& text) {
    std::string shown = text.substr(0, 40);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return "\"" + shown + (text.size() > shown.size() ? "...\"" : "\"");
}

std::optional<long long> ParseInteger(const std::string& text, long long low, long long high) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) at = 1;
    // An empty text and a lone "-" are refused here; a leading "+" fails the digit check below.
    if (at == text.size()) return std::nullopt;
    // Accumulated as a negative number, which reaches the lowest value without overflow.
    long long value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // This refuses before value*10-digit could go below the lowest long long; truncation
        // toward zero of the negative quotient gives exactly the smallest value still allowed.
        if (value < (-0x7fffffffffffffffLL - 1 + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" accumulates to exactly the lowest value, which cannot be negated,
        // so without a sign it is refused, while "-9223372036854775808" is accepted.
        if (value == -0x7fffffffffffffffLL - 1) return std::nullopt;
        value = -value;
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<int> ParsePort(const std::string& text, bool anyPort) {
    // A leading "-" is refused even in "-0", which ParseInteger would accept as 0.
    if (text.empty() || text[0] == '-') return std::nullopt;
    const auto value = ParseInteger(text, anyPort ? 0 : 1, 65535);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> ParseSeconds(const std::string& text, double max) {
    // Only digits and at most one point: from_chars alone would take "-1", "1e3", "inf" and "nan".
    if (text.find_first_not_of("0123456789.") != std::string::npos || std::count(text.begin(), text.end(), '.') > 1 ||
        text.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    double value = 0;
    // end must reach the end of the text, so nothing is left unread; the test value <= 0 refuses
    // "0" and "0.0".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0 || value > max)
        return std::nullopt;
    return value;
}

std::string HostParametersError(const std::vector<std::string>& arguments) {
    // One or two arguments are refused, since three is the minimum; a fourth, WINDOW, must fit a
    // 32-bit signed int. A fifth or later argument is not checked here.
    if (!arguments.empty() && arguments.size() < 3) return "USER, COMPANY and DATABASE are given together";
    if (arguments.size() > 3 && !ParseInteger(arguments[3], -2147483648LL, 2147483647LL))
        return "WINDOW takes a whole number, not " + Quoted(arguments[3]);
    return "";
}

Options::Options(std::string program, std::string usage) : program_(std::move(program)), usage_(std::move(usage)) {}

Options& Options::Add(Option option) {
    options_.push_back(std::move(option));
    return *this;
}

Options& Options::Flag(const std::string& name, bool& value) {
    // The assignment yields true, which tells Parse the flag was taken.
    return Add({name, false, "", [&value](const std::string&) { return value = true; }});
}

Options& Options::Text(const std::string& name, std::string& value) {
    return Add({name, true, "a value", [&value](const std::string& text) {
                    value = text;
                    return true;
                }});
}

Options& Options::Texts(const std::string& name, std::vector<std::string>& values) {
    return Add({name, true, "a value", [&values](const std::string& text) {
                    values.push_back(text);
                    return true;
                }});
}

Options& Options::Port(const std::string& name, int& value, bool anyPort) {
    return Add({name, true, anyPort ? "a port number from 0 (any free port) to 65535" : "a port number from 1 to 65535",
                [&value, anyPort](const std::string& text) {
                    const auto port = ParsePort(text, anyPort);
                    // The target is written only when the text parses, so a refused value leaves
                    // the caller's default in place.
                    if (port) value = *port;
                    return port.has_value();
                }});
}

Options& Options::Integer(const std::string& name, long long low, long long high, long long& value) {
    return Add({name, true, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                [&value, low, high](const std::string& text) {
                    const auto number = ParseInteger(text, low, high);
                    if (number) value = *number;
                    return number.has_value();
                }});
}

Options& Options::Integer(const std::string& name, long long low, long long high, int& value) {
    return Add({name, true, "a whole number from " + std::to_string(low) + " to " + std::to_string(high),
                [&value, low, high](const std::string& text) {
                    const auto number = ParseInteger(text, low, high);
                    // This works like the long long overload, but narrows the checked number to
                    // int.
                    if (number) value = static_cast<int>(*number);
                    return number.has_value();
                }});
}

Options& Options::Seconds(const std::string& name, double max, double& value) {
    char most[32];
    // %g keeps the message short: a max of 3600 reads "3600" and 0.5 reads "0.5".
    std::snprintf(most, sizeof most, "%g", max);
    return Add({name, true, std::string("a number of seconds above 0 and at most ") + most,
                [&value, max](const std::string& text) {
                    const auto seconds = ParseSeconds(text, max);
                    if (seconds) value = *seconds;
                    return seconds.has_value();
                }});
}

Options& Options::Value(const std::string& name, const std::string& takes, std::function<bool(const std::string&)> take) {
    return Add({name, true, takes, std::move(take)});
}

Options& Options::Action(const std::string& name, std::function<void()> take) {
    return Add({name, false, "", [take = std::move(take)](const std::string&) {
                    take();
                    return true;
                }});
}

// Without this call, Parse refuses every argument that is not an option.
Options& Options::Arguments(const std::string& what, std::vector<std::string>& values, std::size_t max) {
    arguments_ = &values;
    argumentsWhat_ = what;
    argumentsMax_ = max;
    return *this;
}

bool Options::Parse(int argc, const char* const* argv) {
    error_.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        const Option* found = nullptr;
        // The whole list is searched, so when a name is registered twice the later entry wins.
        for (const Option& option : options_)
            if (option.Name == arg) found = &option;
        if (!found) {
            // A negative number ("-7", a window number) is an argument, not an option.
            if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
                error_ = "unknown option " + Quoted(arg);
                return false;
            }
            if (!arguments_ || arguments_->size() >= argumentsMax_) {
                error_ = "unexpected argument " + Quoted(arg);
                return false;
            }
            arguments_->push_back(arg);
            continue;
        }
        if (!found->TakesValue) {
            found->Set("");
            continue;
        }
        if (i + 1 >= argc) {
            error_ = found->Name + " takes " + found->Takes;
            return false;
        }
        // The next entry is taken as the value whatever it looks like: "--port --threads" refuses
        // "--threads" as a port instead of reading it as an option.
        const std::string value = argv[++i] ? argv[i] : "";
        if (!found->Set(value)) {
            error_ = found->Name + " takes " + found->Takes + ", not " + Quoted(value);
            return false;
        }
    }
    return true;
}

int Options::Refuse() const {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program_.c_str(), error_.c_str(), program_.c_str(), usage_.c_str());
    // Returning kUsageExit lets main return this call's result directly.
    return kUsageExit;
}

int Options::Refuse(const std::string& error) {
    error_ = error;
    return Refuse();
}

}  // namespace znp::cmdline
