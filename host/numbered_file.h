#pragma once
// New files under numbered names: stem-001.ext, stem-002.ext, ... in the current directory.
#include <string>

namespace tambrix {

struct NumberedFile {
    int fd = -1;       // open for writing; -1 when no file could be made
    std::string name;  // the name taken, or the name that could not be made
    int error = 0;     // errno when fd is -1
};

// Creates the first free name. An existing name of any kind (a file, a directory, a link, even
// a dangling one) is passed over and never opened, so nothing already there is touched.
NumberedFile create_numbered_file(const char* stem, const char* extension);

}  // namespace tambrix
