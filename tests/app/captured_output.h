// What a command wrote on its two streams, and its exit code, caught in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tambrix {

struct Outcome {
    int code = 0;
    std::string out, err;
};

// Runs command(out, err), which returns the exit code, with both streams in memory.
template <typename Command>
Outcome capture_output(Command command) {
    char* out_text = nullptr;
    char* err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    Outcome o;
    o.code = command(out, err);
    std::fclose(out);
    std::fclose(err);
    o.out.assign(out_text, out_size);
    o.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return o;
}

}  // namespace tambrix
