/*
 * Parses one fault option and decides per request whether the switch is in play. parse() works
 * from the right end, cutting off the window, the register and the argument until only the
 * probability is left. appliesTo() keeps a running count, so it must be called once per request;
 * the random draw is left to FaultDice.
 */
#include "faultswitch.h"

#include <cmath>
#include <cstdlib>

bool FaultSwitch::parse(const std::string &text, Argument rule, std::string &error)
{
    // For example, "0.5:100-200@905#3-" under RequiredRange sets firstCount 3, lastCount -1,
    // target 905, argument 100, argumentMax 200 and probability 0.5.
    std::string rest = text;
    const std::size_t hash = rest.find('#');
    if (hash != std::string::npos) {
        if (!parseWindow(rest.substr(hash + 1))) {
            error = "bad request window after '#' in '" + text + "'";
            return false;
        }
        rest.erase(hash);
    }
    const std::size_t at = rest.find('@');
    double number = 0.0;
    if (at != std::string::npos) {
        if (!parseNumber(rest.substr(at + 1), number) || number < 0 || number > 65535) {
            error = "bad register after '@' in '" + text + "'";
            return false;
        }
        target = static_cast<int>(number);
        rest.erase(at);
    }
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        if (rule == Argument::None || !parseArgument(rest.substr(colon + 1), rule)) {
            error = "bad or unexpected value after ':' in '" + text + "'";
            return false;
        }
        rest.erase(colon);
    } else if (rule == Argument::Required || rule == Argument::RequiredRange) {
        error = "'" + text + "' needs a value after ':'";
        return false;
    }
    if (!parseNumber(rest, probability) || probability < 0.0 || probability > 1.0) {
        error = "probability must be between 0 and 1 in '" + text + "'";
        return false;
    }
    return true;
}

bool FaultSwitch::parseArgument(const std::string &text, Argument rule)
{
    double low = 0.0;
    double high = 0.0;
    // The search skips the first character, so the sign in "-5" is not taken for a range and the
    // number is refused as negative.
    const std::size_t dash = text.find('-', 1);
    if (rule == Argument::RequiredRange && dash != std::string::npos) {
        if (!parseNumber(text.substr(0, dash), low) || !parseNumber(text.substr(dash + 1), high) ||
            low < 0 || high < low || high > 3600000) {
            return false;
        }
        argument = static_cast<int>(low);
        argumentMax = static_cast<int>(high);
        return true;
    }
    if (!parseNumber(text, low) || low < 0 || low > 3600000) {
        return false;
    }
    argument = static_cast<int>(low);
    return true;
}

// "N", "N-M" or "N-": whole counts from 1, M not below N.
bool FaultSwitch::parseWindow(const std::string &text)
{
    const std::size_t dash = text.find('-');
    double first = 0.0;
    // This value stays for "N-" and means that the window has no end.
    double last = -1.0;
    if (!parseNumber(text.substr(0, dash), first) || first < 1 || first > 1e9 ||
        first != std::floor(first))
        return false;
    if (dash == std::string::npos) {
        last = first;
    } else if (dash + 1 < text.size()) {
        if (!parseNumber(text.substr(dash + 1), last) || last < first || last > 1e9 ||
            last != std::floor(last))
            return false;
    }
    firstCount = static_cast<int>(first);
    lastCount = static_cast<int>(last);
    return true;
}

// Only requests that touch the target are counted, so "#2-3" picks the second and third of those,
// not of all traffic. A negative target matches every request.
bool FaultSwitch::appliesTo(const BoardRequest &request)
{
    if (target >= 0 && !request.touches(target))
        return false;
    ++counted;
    return counted >= firstCount && (lastCount < 0 || counted <= lastCount);
}

bool FaultSwitch::parseNumber(const std::string &text, double &value)
{
    if (text.empty()) {
        return false;
    }
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod also accepts "nan" and "inf". A NaN would pass the callers' range tests, as its
    // comparisons are all false, so it has to be stopped here.
    return end != nullptr && *end == '\0' && std::isfinite(value);
}
