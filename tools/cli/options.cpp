/*
 * Parses a command's arguments against its table of OptionDef and converts option values to
 * checked numbers. The constructor sorts the arguments into positional_ and values_, which is
 * keyed by long name even when the alias was typed. The accessors then read values_, and the parse
 * functions take the text they return. Every refusal is a UsageError that names the option
 * concerned.
 */
#include "options.h"

#include "errors.h"
#include "numbers.h"

namespace cli {

namespace {

const OptionDef *find_long(const std::vector<OptionDef> &defs, const std::string &name) {
    for (const auto &s : defs)
        if (name == s.name) return &s;
    return nullptr;
}

const OptionDef *find_alias(const std::vector<OptionDef> &defs, char alias) {
    for (const auto &s : defs)
        if (s.alias != 0 && s.alias == alias) return &s;
    return nullptr;
}

}  // namespace

// Walks the arguments once from left to right; the index moves an extra step when an option takes
// the next argument as its value.
Options::Options(const std::vector<std::string> &args, const std::vector<OptionDef> &defs) {
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" is shorter than two characters and so counts as positional, as does
        // everything after "--".
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        const OptionDef *def = nullptr;
        std::optional<std::string> inline_value;
        if (arg[1] == '-') {
            const std::size_t eq = arg.find('=');
            // For "--bin-size=100" the '=' is at index 10, so 8 characters from index 2 give
            // "bin-size" and the rest gives "100". Without '=' npos is passed on and the name runs
            // to the end.
            def = find_long(defs, arg.substr(2, eq == std::string::npos ? eq : eq - 2));
            if (eq != std::string::npos) inline_value = arg.substr(eq + 1);
        } else if (arg.size() == 2) {
            // Only a dash and one letter reach the alias lookup. A joined form such as "-ofile"
            // leaves def null and is refused as unknown.
            def = find_alias(defs, arg[1]);
        }
        if (def == nullptr) throw UsageError("unknown option '" + arg + "'");
        const std::string name = def->name;
        // Looking up the long name catches a repeat in mixed spelling, such as "-o a --output b".
        if (values_.count(name) != 0 && !def->repeatable)
            throw UsageError("option '--" + name + "' given twice");
        if (!def->takes_value) {
            if (inline_value) throw UsageError("option '--" + name + "' takes no value");
            values_[name].push_back("");
        } else if (inline_value) {
            values_[name].push_back(*inline_value);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "-o -" gives the value "-".
            // The increment keeps it from being parsed again as an argument of its own.
            values_[name].push_back(args[++i]);
        } else {
            throw UsageError("option '--" + name + "' needs a value");
        }
    }
}

std::optional<std::string> Options::value(const std::string &name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    // A key enters values_ only together with a value, so front() has an element to return. For a
    // repeatable option this is the first one given; required_values() returns them all in
    // command-line order.
    return it->second.front();
}

std::string Options::required(const std::string &name) const {
    const auto v = value(name);
    if (!v) throw UsageError("option '--" + name + "' is required");
    return *v;
}

std::vector<std::string> Options::required_values(const std::string &name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) throw UsageError("option '--" + name + "' is required");
    return it->second;
}

std::int64_t parse_positive_integer(const std::string &text, const std::string &option) {
    const auto v = to_integer(text);
    if (!v || *v < 1)
        throw UsageError("invalid '--" + option + "' value '" + text +
                         "': must be a positive integer");
    return *v;
}

// Both bounds are allowed values.
std::int64_t parse_integer_in(const std::string &text, const std::string &option,
                              std::int64_t least, std::int64_t most) {
    const auto v = to_integer(text);
    if (!v || *v < least || *v > most)
        throw UsageError("invalid '--" + option + "' value '" + text + "': must be an integer from " +
                         std::to_string(least) + " to " + std::to_string(most));
    return *v;
}

double parse_positive_number(const std::string &text, const std::string &option) {
    const auto v = to_finite_double(text);
    if (!v || !(*v > 0))
        throw UsageError("invalid '--" + option + "' value '" + text +
                         "': must be a positive number");
    return *v;
}

// Splits at commas and refuses the whole list if one item is bad. "1,2.5" gives "1", then from
// becomes 2 and the last item is "2.5". Empty items fail the conversion, so "1,,2", "1," and an
// empty text are refused.
std::vector<double> parse_number_list(const std::string &text, const std::string &option) {
    std::vector<double> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        const std::string item = text.substr(from, comma == std::string::npos ? comma : comma - from);
        const auto v = to_finite_double(item);
        if (!v || *v < 0)
            throw UsageError("invalid '--" + option + "' value '" + text + "': '" + item +
                             "' is not a non-negative number");
        out.push_back(*v);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

}  // namespace cli
