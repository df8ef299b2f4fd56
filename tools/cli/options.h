// Command-line options of one subcommand: "--name value", "--name=value", a one-letter alias
// ("-o value"), flags without a value, and positional arguments ("--" ends the options).
#ifndef COPYHMM_CLI_OPTIONS_H
#define COPYHMM_CLI_OPTIONS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct OptionDef {
    const char *name;   // long name without the dashes
    char alias;         // one-letter alias, or 0
    bool takes_value;
    bool repeatable = false;  // may be given more than once; values() lists them in order
};

class Options {
public:
    // Throws UsageError for an unknown or repeated option or a missing value.
    Options(const std::vector<std::string> &args, const std::vector<OptionDef> &defs);

    bool flag(const std::string &name) const { return values_.count(name) != 0; }
    std::optional<std::string> value(const std::string &name) const;
    // The value of an option the subcommand cannot do without; UsageError when absent.
    std::string required(const std::string &name) const;
    // Every value of a repeatable option, in the order given; UsageError when there is none.
    std::vector<std::string> required_values(const std::string &name) const;
    const std::vector<std::string> &positional() const { return positional_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

// Whole-string conversions of an option's value; UsageError naming the option otherwise.
std::int64_t parse_positive_integer(const std::string &text, const std::string &option);
std::int64_t parse_integer_in(const std::string &text, const std::string &option,
                              std::int64_t least, std::int64_t most);
double parse_positive_number(const std::string &text, const std::string &option);
// Comma-separated non-negative numbers, e.g. "0.5,1,1.5,2".
std::vector<double> parse_number_list(const std::string &text, const std::string &option);

}  // namespace cli

#endif
