#pragma once
// One reader of options for the program's command line and for its commands: a table of rows,
// each with a long name, perhaps a letter, and what the option takes.
//
//   --name  --name=VALUE  --name VALUE  -L  -LVALUE  -L VALUE
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tambrix {

enum class Takes {
    nothing,
    value,   // --name=VALUE or --name VALUE (-C DIR or -CDIR)
    switch_  // --name or --name=WHEN
};

// One option read: its row, as the person wrote it (without a value), and its value.
template <typename Row>
struct ReadOption {
    const Row* row = nullptr;
    std::string shown;
    std::optional<std::string> value;  // a switch without one reads "yes"
};

// Reads the option args[i] against rows (each with name, letter, takes and value_name), and a
// value given as the next argument, with i left on the last argument read. Pre: args[i] begins
// with '-' and has a second character. False, with `why` in the one wording every command
// shares, for an unknown option or a value missing or given where none is taken.
template <typename Row, std::size_t N>
bool read_option(const Row (&rows)[N], const std::vector<std::string>& args, std::size_t& i,
                 ReadOption<Row>& out, std::string& why) {
    const std::string& arg = args[i];
    out = {};
    if (arg[1] == '-') {
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? eq : eq - 2);
        if (eq != std::string::npos) out.value = arg.substr(eq + 1);
        for (const Row& r : rows) {
            if (name == r.name) out.row = &r;
        }
        out.shown = "--" + name;
        if (out.row == nullptr) {
            why = "unknown option '" + out.shown + "'";
            return false;
        }
    } else {
        for (const Row& r : rows) {
            if (r.letter != 0 && r.letter == arg[1]) out.row = &r;
        }
        if (out.row == nullptr || (out.row->takes != Takes::value && arg.size() > 2)) {
            why = "unknown option '" + arg + "'";
            return false;
        }
        out.shown = arg.substr(0, 2);
        if (arg.size() > 2) out.value = arg.substr(2);
    }
    switch (out.row->takes) {
        case Takes::nothing:
            if (out.value) {
                why = "option '" + out.shown + "' takes no value";
                return false;
            }
            break;
        case Takes::value:
            if (!out.value) {
                if (i + 1 == args.size()) {
                    why = "option '" + out.shown + "' needs a value: " + out.shown +
                          (out.shown[1] == '-' ? "=" : " ") + out.row->value_name;
                    return false;
                }
                out.value = args[++i];
            }
            break;
        case Takes::switch_:
            if (!out.value) out.value = "yes";
            break;
    }
    return true;
}

}  // namespace tambrix
