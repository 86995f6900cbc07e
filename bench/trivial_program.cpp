// A C++ program that starts, prints a line and ends: what every process start costs.
#include <iostream>

int main() {
    std::cout << "trivial\n";
    return 0;
}
